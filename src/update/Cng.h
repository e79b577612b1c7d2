#pragma once

#include <windows.h>
#include <bcrypt.h>

// The calls of the system's cryptography that Windows 7 has, loaded at
// their first use: imported, the library and its provider would be loaded
// at every start, before the first frame, where only an update check or a
// staged update needs them.
struct CngCalls {
  decltype(&::BCryptOpenAlgorithmProvider) openAlgorithm;
  decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm;
  decltype(&::BCryptGetProperty) getProperty;
  decltype(&::BCryptCreateHash) createHash;
  decltype(&::BCryptHashData) hashData;
  decltype(&::BCryptFinishHash) finishHash;
  decltype(&::BCryptDestroyHash) destroyHash;
  decltype(&::BCryptImportKeyPair) importKeyPair;
  decltype(&::BCryptVerifySignature) verifySignature;
  decltype(&::BCryptDestroyKey) destroyKey;
  decltype(&::BCryptGenRandom) genRandom;
};

// Null when the library or any of the calls is missing. Any thread.
const CngCalls* Cng();
