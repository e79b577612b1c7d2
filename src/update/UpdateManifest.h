#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClientVersion.h"

// The signed description of a published client: lines "key=value" ending
// in LF, keys version, size, sha256 and url, each exactly once; other keys
// are ignored so later publishers may add some. The channel's keys (serial,
// expires, rollout, key, next-key, retire) may each appear once; whether a
// manifest lacking one is taken is the channel's rule (UpdateChannel.h),
// not the parser's.
struct UpdateManifest {
  ClientVersion version;
  uint64_t size = 0;
  std::array<uint8_t, 32> sha256{};
  std::string url;  // absolute http(s) or relative to the manifest's address
  std::optional<uint64_t> serial;  // raised by the publisher at every publish
  std::optional<int64_t> expires;  // seconds since 1970-01-01 UTC
  int rollout = 100;               // the share of installs (by bucket) that take it
  std::string keyId;               // the signing key's id (UpdateKeyRing.h); empty when not named
  std::optional<std::array<uint8_t, 64>> nextKey;  // a key the signer endorses (X||Y)
  std::vector<std::string> retire;                 // ids of keys no longer to be taken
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
// or more than kMaxManifestBytes; for the channel's keys: serial not 1..18
// digits, expires not "YYYY-MM-DDTHH:MM:SSZ", rollout not 0..100, key not
// 16 lower-case hex digits, next-key not 128, retire not one to four key
// ids separated by commas.
std::optional<UpdateManifest> ParseUpdateManifest(std::string_view bytes);
