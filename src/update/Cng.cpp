/*
 * Resolves by name each bcrypt.dll export that CngCalls holds, through SystemCallAs, once per
 * process, and hands out the table only when every lookup succeeded.
 */
#include "Cng.h"

#include "SystemLibrary.h"

namespace {
template <typename Function>
bool Take(Function& call, const char* name) {
  call = SystemCallAs<Function>(L"bcrypt.dll", name);
  return call != nullptr;
}

// The && chain stops at the first missing export, leaving later members null; Cng then returns
// null, so callers never get a partly filled table.
bool Load(CngCalls& c) {
  return Take(c.openAlgorithm, "BCryptOpenAlgorithmProvider") &&
         Take(c.closeAlgorithm, "BCryptCloseAlgorithmProvider") && Take(c.getProperty, "BCryptGetProperty") &&
         Take(c.createHash, "BCryptCreateHash") && Take(c.hashData, "BCryptHashData") &&
         Take(c.finishHash, "BCryptFinishHash") && Take(c.destroyHash, "BCryptDestroyHash") &&
         Take(c.importKeyPair, "BCryptImportKeyPair") && Take(c.verifySignature, "BCryptVerifySignature") &&
         Take(c.destroyKey, "BCryptDestroyKey") && Take(c.genRandom, "BCryptGenRandom");
}
}  // namespace

const CngCalls* Cng() {
  static CngCalls calls{};
  static const bool loaded = Load(calls);  // once, whichever thread comes first
  return loaded ? &calls : nullptr;
}
