/*
 * Pure rules of the update channel: refusal names for the report, whether a manifest is fresh
 * enough to take, rollout membership, an even 0..99 bucket from random bits, and whether a new
 * manifest outranks the staged one.
 */
#include "UpdateChannel.h"

const char* RefusalName(Refusal refusal) {
  switch (refusal) {
    case Refusal::kSignature: return "signature";
    case Refusal::kKey: return "key";
    case Refusal::kManifest: return "manifest";
    case Refusal::kExpired: return "expired";
    case Refusal::kSerial: return "serial";
    case Refusal::kSize: return "size";
    case Refusal::kHash: return "hash";
    case Refusal::kAddress: return "address";
  }
  return "unknown";
}

std::optional<Refusal> JudgeFreshness(const UpdateManifest& manifest, int64_t nowUtc, uint64_t highestSerial) {
  if (!manifest.serial || !manifest.expires) return Refusal::kManifest;
  // Example: a manifest expiring at 1000 is taken up to now 1600 and refused at 1601.
  if (*manifest.expires + kExpiryGraceSeconds < nowUtc) return Refusal::kExpired;
  if (*manifest.serial < highestSerial) return Refusal::kSerial;
  return std::nullopt;
}

bool InRollout(int bucket, int rollout) { return bucket >= 0 && bucket < rollout; }

std::optional<int> BucketFromRandom(uint32_t random) {
  constexpr uint32_t kWhole = 4294967200u;  // the largest multiple of 100 that 32 bits hold
  // The 96 values 4294967200..4294967295 are refused, so each remainder 0..99 comes from the same
  // count of inputs.
  if (random >= kWhole) return std::nullopt;
  return static_cast<int>(random % 100);
}

bool NewerWordThanStaged(const UpdateManifest& taken, const UpdateManifest& staged) {
  return taken.serial.value_or(0) > staged.serial.value_or(0);
}
