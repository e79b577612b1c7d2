#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ClientVersion.h"
#include "UpdateManifest.h"

// What a check makes of what is published, before anything large is
// fetched, and of the binary once it is: values in, values out.

enum class UpdateDecision {
  kFetch,         // a signed, strictly higher version that has not failed here: fetch its binary
  kUpToDate,      // the published version is not higher than the running one
  kFailedBefore,  // the published version is the one that failed to start here
  kNotInRollout,  // released to a share of installs this one is not in (yet)
  kRejected,      // the signature or the manifest does not check
};

struct DecidedUpdate {
  UpdateDecision decision = UpdateDecision::kRejected;
  std::optional<UpdateManifest> manifest;  // once the signature and the manifest checked
  std::wstring why;                        // for the log
};

// What to do with a manifest the install has taken (UpdateTrust.h): its
// version against the running one and the one that failed to start here,
// its rollout against this install's bucket (nullopt when none could be
// drawn: only a release out to everyone is fetched).
DecidedUpdate DecideUpdate(const UpdateManifest& taken, const ClientVersion& running,
                           const std::optional<ClientVersion>& failedVersion, std::optional<int> bucket);

// The manifest's bytes and signature as fetched, checked against
// `publicKeyXY` (64 bytes X||Y), then compared with the running version and
// the version that failed to start here (if any), as if out to everyone.
DecidedUpdate DecideUpdate(std::string_view manifestBytes, std::string_view signature,
                           std::span<const uint8_t> publicKeyXY, const ClientVersion& running,
                           const std::optional<ClientVersion>& failedVersion);

// Why the fetched binary is not the one the manifest describes (its size or
// its SHA-256 differs); nullopt when it is.
std::optional<std::wstring> WhyBinaryDiffers(const UpdateManifest& manifest, std::string_view binary);
