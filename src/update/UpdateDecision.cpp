/*
 * Turns a manifest into a decision before the binary is fetched, and checks the fetched binary
 * against it. The byte overload verifies the signature and parses, then hands off to the
 * taken-manifest overload.
 */
#include "UpdateDecision.h"

#include "FileHash.h"
#include "UpdateChannel.h"
#include "UpdateSignature.h"

namespace {
// The bucket that only a release out to everyone reaches.
constexpr int kLastBucket = 99;
}  // namespace

DecidedUpdate DecideUpdate(std::string_view manifestBytes, std::string_view signature,
                           std::span<const uint8_t> publicKeyXY, const ClientVersion& running,
                           const std::optional<ClientVersion>& failedVersion) {
  DecidedUpdate decided;
  // A signature or parse failure returns with the decision left at its default, rejected.
  if (!VerifyUpdateSignature(manifestBytes, signature, publicKeyXY)) {
    decided.why = L"the manifest's signature does not check against the built-in key";
    return decided;
  }
  decided.manifest = ParseUpdateManifest(manifestBytes);
  if (!decided.manifest) {
    decided.why = L"the signed manifest is not valid";
    return decided;
  }
  // Bucket 0 is inside any rollout of 1 or more, so only a rollout of 0 keeps this path from
  // fetching.
  return DecideUpdate(*decided.manifest, running, failedVersion, 0);
}

DecidedUpdate DecideUpdate(const UpdateManifest& taken, const ClientVersion& running,
                           const std::optional<ClientVersion>& failedVersion, std::optional<int> bucket) {
  DecidedUpdate decided;
  decided.manifest = taken;
  const std::wstring version = FormatClientVersion(taken.version);
  // Order matters: a version not above the running one is up to date even if it failed before or
  // is outside the rollout.
  if (taken.version <= running) {
    decided.decision = UpdateDecision::kUpToDate;
    decided.why = version + L" published, " + FormatClientVersion(running) + L" running: nothing to fetch";
  } else if (failedVersion == taken.version) {
    decided.decision = UpdateDecision::kFailedBefore;
    decided.why = version + L" failed to start before; not fetched again";
  } else if (!InRollout(bucket.value_or(kLastBucket), taken.rollout)) {
    decided.decision = UpdateDecision::kNotInRollout;
    decided.why = version + L" is not out to this install yet (rollout)";
  } else {
    decided.decision = UpdateDecision::kFetch;
  }
  return decided;
}

std::optional<std::wstring> WhyBinaryDiffers(const UpdateManifest& manifest, std::string_view binary) {
  // Size is compared first, so a body of the wrong length is never hashed; a hashing failure
  // counts as a differing hash.
  if (binary.size() != manifest.size) {
    return L"the binary holds " + std::to_wstring(binary.size()) + L" bytes, the manifest says " +
           std::to_wstring(manifest.size);
  }
  const auto digest =
      Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(binary.data()), binary.size()));
  if (!digest || *digest != manifest.sha256) return L"the binary's SHA-256 differs from the manifest's";
  return std::nullopt;
}
