#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UpdateChannel.h"
#include "UpdateKeyRing.h"
#include "UpdateManifest.h"

// Whether a manifest is taken: the key it names, its signature, its
// freshness and order; once taken, what it says of the keys is kept.

// kKey when the manifest names a key not among `keys`, kSignature when the
// signature does not check against the key it names (or, naming none, as
// an update staged by an earlier release does, against every one of them).
std::optional<Refusal> CheckManifestSigner(std::string_view manifestBytes, std::string_view signature,
                                           const UpdateManifest& manifest, const std::vector<RingKey>& keys);

struct ManifestVerdict {
  std::optional<UpdateManifest> manifest;  // taken
  Refusal refusal = Refusal::kManifest;    // otherwise why not
  std::wstring why;                        // for the log
};

// What the install's settings file (iniPath) knows decides: its keys (the
// two built-in ones and what it keeps), its highest serial, this machine's
// clock (nowUtc). A taken manifest raises the kept serial and has its next
// key and retirements applied (each logged).
ManifestVerdict TakeFetchedManifest(std::string_view manifestBytes, std::string_view signature,
                                    const std::wstring& iniPath, const UpdatePublicKey& backupKey,
                                    const UpdatePublicKey& currentKey, int64_t nowUtc);
