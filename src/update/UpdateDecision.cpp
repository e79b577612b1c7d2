#include "UpdateDecision.h"

#include "FileHash.h"
#include "UpdateSignature.h"

DecidedUpdate DecideUpdate(std::string_view manifestBytes, std::string_view signature,
                           std::span<const uint8_t> publicKeyXY, const ClientVersion& running,
                           const std::optional<ClientVersion>& failedVersion) {
  DecidedUpdate decided;
  if (!VerifyUpdateSignature(manifestBytes, signature, publicKeyXY)) {
    decided.why = L"the manifest's signature does not check against the built-in key";
    return decided;
  }
  decided.manifest = ParseUpdateManifest(manifestBytes);
  if (!decided.manifest) {
    decided.why = L"the signed manifest is not valid";
    return decided;
  }
  const std::wstring version = FormatClientVersion(decided.manifest->version);
  if (decided.manifest->version <= running) {
    decided.decision = UpdateDecision::kUpToDate;
    decided.why = version + L" published, " + FormatClientVersion(running) + L" running: nothing to fetch";
  } else if (failedVersion == decided.manifest->version) {
    decided.decision = UpdateDecision::kFailedBefore;
    decided.why = version + L" failed to start before; not fetched again";
  } else {
    decided.decision = UpdateDecision::kFetch;
  }
  return decided;
}

std::optional<std::wstring> WhyBinaryDiffers(const UpdateManifest& manifest, std::string_view binary) {
  if (binary.size() != manifest.size) {
    return L"the binary holds " + std::to_wstring(binary.size()) + L" bytes, the manifest says " +
           std::to_wstring(manifest.size);
  }
  const auto digest =
      Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(binary.data()), binary.size()));
  if (!digest || *digest != manifest.sha256) return L"the binary's SHA-256 differs from the manifest's";
  return std::nullopt;
}
