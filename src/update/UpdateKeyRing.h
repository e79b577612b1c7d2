#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The keys whose signatures the client takes. Every client carries two:
// the backup key (kept offline by the operator: the one that can recover
// from a lost or stolen signing key) and the current key (signs routine
// manifests). A signed manifest may endorse a next key (next-key=), which
// the install then keeps, and may retire keys (retire=). A key is named by
// its id: the first 8 bytes of SHA-256 over X||Y, as 16 lower-case hex
// digits (what keygen.py prints).
//
// Keys rank by seniority: backup, current, then endorsed keys in the order
// they came. A manifest may retire the key that signed it and any junior
// key, never a senior one (a stolen current key cannot retire the backup),
// and never the last key. Any key the install takes may endorse a next key.

using UpdatePublicKey = std::array<uint8_t, 64>;

inline constexpr size_t kMaxEndorsedKeys = 4;

// What an install keeps of the keys (static.ini): the endorsed keys, in
// order, and the ids of retired built-in keys (a retired endorsed key is
// simply dropped).
struct KeyRingState {
  std::vector<UpdatePublicKey> endorsed;
  std::vector<std::string> retiredBuiltIn;
  bool operator==(const KeyRingState&) const = default;
};

struct RingKey {
  UpdatePublicKey xy{};
  std::string id;
};

// The keys taken, senior first: built-ins not retired, then the endorsed
// ones (a key already present is not counted twice).
std::vector<RingKey> LiveUpdateKeys(const UpdatePublicKey& backup, const UpdatePublicKey& current,
                                    const KeyRingState& state);

// The key's id; "" when the system's hash is not available.
std::string UpdateKeyId(const UpdatePublicKey& xy);

// What a taken manifest signed by `signerId` changes: its next key
// endorsed (unless present, retired or the list full), then its
// retirements applied where the signer may (see above) and something
// stays. `notes` says, for the log, what was done and what was not.
struct KeyRingChange {
  KeyRingState state;
  std::vector<std::wstring> notes;
  bool changed = false;
};
KeyRingChange ChangeKeyRing(const UpdatePublicKey& backup, const UpdatePublicKey& current, const KeyRingState& state,
                            const std::string& signerId, const std::optional<UpdatePublicKey>& nextKey,
                            const std::vector<std::string>& retire);

// Lower-case hex of a key, and back (nullopt unless exactly 128 hex digits).
std::string UpdateKeyHex(const UpdatePublicKey& xy);
std::optional<UpdatePublicKey> ParseUpdateKeyHex(std::string_view text);
