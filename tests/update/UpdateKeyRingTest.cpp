/*
 * Checks the update key ring: which keys are live, given the two built-in keys (a backup and a
 * current one) and a stored state of endorsed keys and retired ids, and what one signed change may
 * do to that state. Each test builds keys from a repeated fill byte, reads the live list through
 * LiveUpdateKeys, and applies changes through ChangeKeyRing. The state that call returns is passed
 * back in as the next call's state. The cases show an order of rank (backup over current, current
 * over endorsed keys), a cap on endorsed keys, and that the last live key is never retired.
 */
#include "UpdateKeyRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The ring's rules need no real points: a key is 64 bytes and its id.

namespace {

// Sets all 64 bytes to one value, so two different fill bytes always give two different keys.
UpdatePublicKey Key(uint8_t fill) {
  UpdatePublicKey key{};
  key.fill(fill);
  return key;
}

const UpdatePublicKey kBackup = Key(0xB0);
const UpdatePublicKey kCurrent = Key(0xC0);
const UpdatePublicKey kNext = Key(0x10);
const UpdatePublicKey kLater = Key(0x20);

std::string Id(const UpdatePublicKey& key) { return UpdateKeyId(key); }

// Keeps the order LiveUpdateKeys returns, so each comparison below checks order as well as
// membership.
std::vector<std::string> LiveIds(const KeyRingState& state) {
  std::vector<std::string> ids;
  for (const RingKey& key : LiveUpdateKeys(kBackup, kCurrent, state)) ids.push_back(key.id);
  return ids;
}

}  // namespace

TEST(UpdateKeyRing, AKeysIdIsTheStartOfItsHash) {
  // SHA-256 of 64 bytes 0xB0, first 8 bytes (as keygen.py computes it).
  EXPECT_EQ(Id(kBackup), "3b2b3f0cb438f218");
  // An id is 16 characters, i.e. 8 bytes as hex. Key hex must be 128 lower-case digits, so 127
  // digits fail, and so do upper-case letters.
  EXPECT_EQ(Id(kBackup).size(), 16u);
  EXPECT_NE(Id(kBackup), Id(kCurrent));
  EXPECT_EQ(ParseUpdateKeyHex(UpdateKeyHex(kNext)), kNext);
  EXPECT_FALSE(ParseUpdateKeyHex(std::string(127, 'a')));
  EXPECT_FALSE(ParseUpdateKeyHex(std::string(128, 'A')));
}

TEST(UpdateKeyRing, TheBuiltInKeysComeFirstThenTheEndorsedOnes) {
  // With an empty state only the two built-ins are live, backup first. Listing kCurrent again
  // among endorsed keys adds nothing, and a retired id removes that key.
  EXPECT_EQ(LiveIds({}), (std::vector<std::string>{Id(kBackup), Id(kCurrent)}));
  EXPECT_EQ(LiveIds({{kNext, kCurrent}, {}}), (std::vector<std::string>{Id(kBackup), Id(kCurrent), Id(kNext)}));
  EXPECT_EQ(LiveIds({{kNext}, {Id(kCurrent)}}), (std::vector<std::string>{Id(kBackup), Id(kNext)}));
  // A retired built-in stays out even when an endorsed list names it.
  EXPECT_EQ(LiveIds({{kCurrent}, {Id(kCurrent)}}), (std::vector<std::string>{Id(kBackup)}));
}

TEST(UpdateKeyRing, WhatASignedManifestMayChange) {
  struct Case {
    const char* what;
    KeyRingState before;
    UpdatePublicKey signer;
    std::optional<UpdatePublicKey> next;
    std::vector<std::string> retire;
    std::vector<std::string> live;  // after
  };
  const Case cases[] = {
      {"the current key endorses a next key", {}, kCurrent, kNext, {},
       {Id(kBackup), Id(kCurrent), Id(kNext)}},
      {"an endorsed key endorses the one after it", {{kNext}, {}}, kNext, kLater, {},
       {Id(kBackup), Id(kCurrent), Id(kNext), Id(kLater)}},
      {"the same next key again changes nothing", {{kNext}, {}}, kCurrent, kNext, {},
       {Id(kBackup), Id(kCurrent), Id(kNext)}},
      {"the backup retires a stolen current key and endorses a new one", {}, kBackup, kNext, {Id(kCurrent)},
       {Id(kBackup), Id(kNext)}},
      {"a key retires itself", {{kNext}, {}}, kCurrent, std::nullopt, {Id(kCurrent)}, {Id(kBackup), Id(kNext)}},
      {"the current key retires a junior endorsed key", {{kNext}, {}}, kCurrent, std::nullopt, {Id(kNext)},
       {Id(kBackup), Id(kCurrent)}},
      {"a stolen current key cannot retire the backup", {}, kCurrent, std::nullopt, {Id(kBackup)},
       {Id(kBackup), Id(kCurrent)}},
      {"an endorsed key cannot retire the current one", {{kNext}, {}}, kNext, std::nullopt, {Id(kCurrent)},
       {Id(kBackup), Id(kCurrent), Id(kNext)}},
      {"never the last key", {{}, {Id(kCurrent)}}, kBackup, std::nullopt, {Id(kBackup)}, {Id(kBackup)}},
      {"a retired built-in is not endorsed again", {{}, {Id(kCurrent)}}, kBackup, kCurrent, {}, {Id(kBackup)}},
      {"a key the ring does not hold changes nothing", {}, kLater, kNext, {Id(kCurrent)},
       {Id(kBackup), Id(kCurrent)}},
      {"an unknown id to retire is passed over", {}, kCurrent, std::nullopt, {"0123456789abcdef"},
       {Id(kBackup), Id(kCurrent)}},
  };
  for (const Case& c : cases) {
    // The signer is passed by id and acts only when that id is live. It may endorse one next key
    // and retire ids of itself or of keys ranked below it. Unknown ids are passed over, and so is
    // any retirement that would leave no key.
    const KeyRingChange change = ChangeKeyRing(kBackup, kCurrent, c.before, Id(c.signer), c.next, c.retire);
    EXPECT_EQ(LiveIds(change.state), c.live) << c.what;
    // changed must be true exactly when the state differs from before, so a no-op such as
    // endorsing kNext a second time reports no change.
    EXPECT_EQ(change.changed, !(change.state == c.before)) << c.what;
  }
}

TEST(UpdateKeyRing, EndorsedKeysAreKeptUpToTheCap) {
  KeyRingState state;
  UpdatePublicKey signer = kCurrent;
  // Each new key is endorsed by the one before it, starting from kCurrent. At the cap the next
  // endorsement is refused, and that key, not being live, cannot endorse the last one either. With
  // a cap of 4, keys 1 to 4 stay and keys 5 and 6 are dropped. The counter is uint8_t, so the cap
  // plus 2 must stay below 256.
  for (uint8_t i = 1; i <= kMaxEndorsedKeys + 2; ++i) {
    const UpdatePublicKey next = Key(i);
    state = ChangeKeyRing(kBackup, kCurrent, state, Id(signer), next, {}).state;
    signer = next;
  }
  EXPECT_EQ(state.endorsed.size(), kMaxEndorsedKeys);
  // The earliest endorsements are kept, so the last key held is Key(cap), not Key(cap + 2).
  EXPECT_EQ(state.endorsed.back(), Key(static_cast<uint8_t>(kMaxEndorsedKeys)));
  // Retiring one makes room again.
  state = ChangeKeyRing(kBackup, kCurrent, state, Id(kCurrent), std::nullopt, {Id(Key(1))}).state;
  // Retiring Key(1) frees a slot, and kLater then goes at the end of the list.
  state = ChangeKeyRing(kBackup, kCurrent, state, Id(kCurrent), kLater, {}).state;
  EXPECT_EQ(state.endorsed.size(), kMaxEndorsedKeys);
  EXPECT_EQ(state.endorsed.back(), kLater);
}
