#pragma once

#include <cstdint>
#include <optional>

#include "UpdateManifest.h"

// The rules that keep the update channel fresh and ordered, and release
// in steps. Values in, values out.

// Why a manifest or the binary it names is refused; the names are what the
// client reports (UpdateReport.h).
enum class Refusal {
  kSignature,   // the signature does not check against the key the manifest names
  kKey,         // the key named is not one this install takes (unknown or retired)
  kManifest,    // not a valid manifest, or one without serial or expires
  kExpired,     // past its expiry by this machine's clock
  kSerial,      // a lower serial than the highest this install has taken
  kSize,        // the binary is not the size the manifest says
  kHash,        // the binary's SHA-256 is not the manifest's
  kAddress,     // the manifest's address of the binary is not http(s)
};
const char* RefusalName(Refusal refusal);

// A clock a few minutes off must not refuse a manifest re-signed on time.
inline constexpr int64_t kExpiryGraceSeconds = 10 * 60;

// A signed manifest is taken only with a serial and an expiry, not
// expired (grace included) and with a serial no lower than the highest
// taken before (the same manifest again is taken).
std::optional<Refusal> JudgeFreshness(const UpdateManifest& manifest, int64_t nowUtc, uint64_t highestSerial);

// Installs whose bucket (0..99) is below the rollout (0..100) take the release.
bool InRollout(int bucket, int rollout);

// A bucket from 32 random bits, evenly over 0..99: nullopt for the few
// values that would favour the low buckets (draw again).
std::optional<int> BucketFromRandom(uint32_t random);

// Whether what is staged (signed, with its serial) gives way to a newer
// word of the operator: only a higher serial replaces it or takes it back.
bool NewerWordThanStaged(const UpdateManifest& taken, const UpdateManifest& staged);
