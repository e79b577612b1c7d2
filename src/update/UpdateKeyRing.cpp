/*
 * Builds the set of update keys an install takes, and works out how a signed manifest changes that
 * set. Keys are compared by the id from UpdateKeyId. LiveUpdateKeys orders them backup, current,
 * then endorsed, and that order is the seniority ChangeKeyRing checks. ChangeKeyRing writes
 * nothing: it works on copies of the state and returns the new state with notes for the log.
 */
#include "UpdateKeyRing.h"

#include <algorithm>
#include <span>

#include "FileHash.h"

namespace {

// "key <id> <what>", for the log; one place that builds it keeps the client small.
std::wstring KeyNote(const std::string& id, const wchar_t* what) {
  std::wstring note = L"key ";
  note.append(id.begin(), id.end()).append(what);
  return note;
}

const char kHex[] = "0123456789abcdef";

// Each byte becomes two lower-case digits, high nibble first: 0x3c gives "3c".
std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

size_t RankOf(const std::vector<RingKey>& keys, const std::string& id) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].id == id) return i;
  }
  return keys.size();
}

}  // namespace

std::string UpdateKeyId(const UpdatePublicKey& xy) {
  const auto digest = Sha256Of(std::span<const uint8_t>(xy));
  // Eight digest bytes give the 16-digit id. Without a digest the id is empty, and LiveUpdateKeys
  // skips such a key.
  return digest ? Hex(std::span<const uint8_t>(digest->data(), 8)) : std::string();
}

std::string UpdateKeyHex(const UpdatePublicKey& xy) { return Hex(xy); }

std::optional<UpdatePublicKey> ParseUpdateKeyHex(std::string_view text) {
  UpdatePublicKey key{};
  // Exactly two lower-case hex digits per byte, so 128 characters for a 64-byte key.
  if (text.size() != key.size() * 2) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < key.size(); ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return key;
}

std::vector<RingKey> LiveUpdateKeys(const UpdatePublicKey& backup, const UpdatePublicKey& current,
                                    const KeyRingState& state) {
  std::vector<RingKey> keys;
  auto add = [&](const UpdatePublicKey& xy) {
    const std::string id = UpdateKeyId(xy);
    // A retired built-in stays out, also when a list of endorsed keys names it.
    if (id.empty() || RankOf(keys, id) < keys.size() || Contains(state.retiredBuiltIn, id)) return;
    keys.push_back({xy, id});
  };
  add(backup);
  add(current);
  for (const UpdatePublicKey& key : state.endorsed) add(key);
  return keys;
}

KeyRingChange ChangeKeyRing(const UpdatePublicKey& backup, const UpdatePublicKey& current, const KeyRingState& state,
                            const std::string& signerId, const std::optional<UpdatePublicKey>& nextKey,
                            const std::vector<std::string>& retire) {
  KeyRingChange change{state, {}, false};
  const std::vector<RingKey> before = LiveUpdateKeys(backup, current, state);
  // The signer's seniority is measured in the ring as it stood before this manifest's changes.
  const size_t signerRank = RankOf(before, signerId);
  if (signerRank == before.size()) return change;  // not a key of the ring: nothing it says counts

  if (nextKey) {
    const std::string id = UpdateKeyId(*nextKey);
    if (RankOf(before, id) < before.size()) {
      // Endorsed or built in already: nothing to add (said once, when it came).
    } else if (Contains(state.retiredBuiltIn, id)) {
      change.notes.push_back(KeyNote(id, L" is named as the next key but was retired; not taken"));
    } else if (change.state.endorsed.size() >= kMaxEndorsedKeys) {
      static_assert(kMaxEndorsedKeys == 4, "the note below says four");
      change.notes.push_back(KeyNote(id, L" is named as the next key; not taken: four endorsed keys are kept at most"));
    } else {
      change.state.endorsed.push_back(*nextKey);
      change.changed = true;
      change.notes.push_back(KeyNote(id, L" endorsed by the manifest's signer; it is taken from now on"));
    }
  }

  // Retirements go to a copy that already holds any new endorsement, so they are applied all
  // together or not at all.
  KeyRingState retired = change.state;
  std::vector<std::wstring> retiredNotes;
  const std::string backupId = UpdateKeyId(backup), currentId = UpdateKeyId(current);
  for (const std::string& id : retire) {
    // The live set is rebuilt on each turn, so an id listed twice, or already retired, is skipped
    // after its first retirement.
    const std::vector<RingKey> live = LiveUpdateKeys(backup, current, retired);
    const size_t rank = RankOf(live, id);
    if (rank == live.size()) continue;  // not taken anyway
    // Seniority uses the ring before the change. With backup, current and one endorsed key, a
    // manifest signed by current may retire current or the endorsed key, but not backup.
    if (RankOf(before, id) < signerRank) {
      change.notes.push_back(KeyNote(id, L" is senior to the manifest's signer; not retired"));
      continue;
    }
    if (id == backupId || id == currentId) {
      retired.retiredBuiltIn.push_back(id);
    } else {
      std::erase_if(retired.endorsed, [&](const UpdatePublicKey& key) { return UpdateKeyId(key) == id; });
    }
    retiredNotes.push_back(KeyNote(id, L" retired"));
  }
  if (!retiredNotes.empty()) {
    // If no key would stay live, every retirement is dropped. The endorsement made above and any
    // "senior" notes still stand.
    if (LiveUpdateKeys(backup, current, retired).empty()) {
      change.notes.push_back(L"the retirements would leave no key; none is made");
    } else {
      change.state = std::move(retired);
      change.changed = true;
      change.notes.insert(change.notes.end(), retiredNotes.begin(), retiredNotes.end());
    }
  }
  return change;
}
