/*
 * Checks an ECDSA P-256 signature through the system's CNG functions reached via Cng(): the
 * message is hashed with SHA-256, the raw X||Y point is wrapped as a public-key blob, and the
 * signature is verified against that digest.
 */
#include "UpdateSignature.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "Cng.h"
#include "Deployment.h"
#include "FileHash.h"

bool VerifyUpdateSignature(std::string_view message, std::string_view sig64, std::span<const uint8_t> publicKeyXY) {
  constexpr size_t kCoordinate = 32;
  // Both inputs must be exactly 64 bytes; any other length is refused before any system call.
  if (sig64.size() != 2 * kCoordinate || publicKeyXY.size() != 2 * kCoordinate) return false;
  const auto digest =
      Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
  if (!digest) return false;

  const CngCalls* cng = Cng();
  if (!cng) return false;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (cng->openAlgorithm(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0) return false;
  // The blob CNG imports is a BCRYPT_ECCKEY_BLOB header (magic and coordinate length 32) followed
  // directly by X, then Y.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + publicKeyXY.size());
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinate};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), publicKeyXY.data(), publicKeyXY.size());
  BCRYPT_KEY_HANDLE key = nullptr;
  bool valid = false;
  // A failed import, such as a point not on the curve, leaves valid false; the key is destroyed
  // only if imported, and the algorithm is closed on every path after it opened.
  if (cng->importKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(),
                          static_cast<ULONG>(blob.size()), 0) == 0) {
    std::vector<UCHAR> signature(sig64.begin(), sig64.end());
    Sha256Digest hashed = *digest;
    valid = cng->verifySignature(key, nullptr, hashed.data(), static_cast<ULONG>(hashed.size()), signature.data(),
                                  static_cast<ULONG>(signature.size()), 0) == 0;
    cng->destroyKey(key);
  }
  cng->closeAlgorithm(algorithm, 0);
  return valid;
}

std::span<const uint8_t> BuiltInUpdateKey() { return deploy::kUpdatePublicKey; }
