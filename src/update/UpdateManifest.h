#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ClientVersion.h"

// The signed description of a published client: lines "key=value" ending
// in LF, keys version, size, sha256 and url, each exactly once; other keys
// are ignored so later publishers may add some.
struct UpdateManifest {
  ClientVersion version;
  uint64_t size = 0;
  std::array<uint8_t, 32> sha256{};
  std::string url;  // absolute http(s) or relative to the manifest's address
};

// Caps on what is fetched: the manifest and its signature are small, the
// binary is the client, which is far below this.
inline constexpr size_t kMaxManifestBytes = 4096;
inline constexpr size_t kMaxSignatureBytes = 4096;
inline constexpr uint64_t kMaxUpdateBytes = 32ull << 20;

// nullopt for anything that is not such a manifest: a key missing or
// repeated, a value out of range (size 0 or over kMaxUpdateBytes, a version
// part over 65535, a hash not 64 lower-case hex digits), a line without
// '=', control characters (CR and NUL included), bytes that are not UTF-8,
// or more than kMaxManifestBytes.
std::optional<UpdateManifest> ParseUpdateManifest(std::string_view bytes);
