/*
 * Reads and writes the install's update-channel values in its settings file: highest serial,
 * rollout bucket, endorsed and retired keys, last outcome and the retry time after an unwritable
 * folder. Read-modify-write steps hold SettingsLock so concurrent clients of one install agree;
 * the built-in keys become key values once, on first use.
 */
#include "UpdateChannelState.h"

#include <cstring>

#include "Cng.h"
#include "Deployment.h"
#include "Settings.h"
#include "UpdateChannel.h"

namespace {

constexpr wchar_t kSerialKey[] = L"UpdateSerial";
constexpr wchar_t kBucketKey[] = L"UpdateBucket";
constexpr wchar_t kRetiredKey[] = L"UpdateKeysRetired";
constexpr wchar_t kLastKey[] = L"UpdateLast";

std::wstring EndorsedKeyName(size_t index) { return L"UpdateKey" + std::to_wstring(index + 1); }

// Any character above 0x7F makes the whole result empty, which the key and id parsers below then
// refuse.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c > 0x7F) return {};
    narrow += static_cast<char>(c);
  }
  return narrow;
}

std::optional<uint64_t> ParseSerial(const std::wstring& text) {
  // At most 18 digits keeps the value below 10^18, so the sum never overflows 64 bits; empty text,
  // signs and any non-digit give nullopt.
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return value;
}

std::optional<uint32_t> SystemRandom() {
  const CngCalls* cng = Cng();
  if (!cng) return std::nullopt;
  BCRYPT_ALG_HANDLE rng = nullptr;
  // Any nonzero status counts as failure; the provider is closed whether or not the draw
  // succeeded.
  if (cng->openAlgorithm(&rng, BCRYPT_RNG_ALGORITHM, nullptr, 0) != 0) return std::nullopt;
  uint32_t value = 0;
  const bool ok = cng->genRandom(rng, reinterpret_cast<PUCHAR>(&value), sizeof(value), 0) == 0;
  cng->closeAlgorithm(rng, 0);
  return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

UpdatePublicKey KeyFrom(const unsigned char (&bytes)[64]) {
  UpdatePublicKey key{};
  std::memcpy(key.data(), bytes, key.size());
  return key;
}

}  // namespace

const UpdatePublicKey& BuiltInCurrentKey() {
  static const UpdatePublicKey key = KeyFrom(deploy::kUpdatePublicKey);
  return key;
}

const UpdatePublicKey& BuiltInBackupKey() {
  static const UpdatePublicKey key = KeyFrom(deploy::kUpdateBackupKey);
  return key;
}

uint64_t HighestUpdateSerial(const std::wstring& iniPath) {
  return ParseSerial(ReadIniString(iniPath, kSerialKey, L"")).value_or(0);
}

void RaiseUpdateSerial(const std::wstring& iniPath, uint64_t serial) {
  SettingsLock lock(iniPath);
  // Compared and written under the lock, so a concurrent client cannot lower the kept serial
  // between the read and the write.
  if (serial > HighestUpdateSerial(iniPath)) WriteIniString(iniPath, kSerialKey, std::to_wstring(serial));
}

std::optional<int> UpdateBucket(const std::wstring& iniPath) {
  SettingsLock lock(iniPath);
  const std::wstring kept = ReadIniString(iniPath, kBucketKey, L"");
  // Only one or two digits count as a kept value: "7" and "07" give 7, while "100", "-1" or an
  // empty value fall through to a fresh draw.
  if (kept.size() == 1 || kept.size() == 2) {
    int value = 0;
    bool digits = true;
    for (wchar_t c : kept) {
      digits = digits && c >= L'0' && c <= L'9';
      value = value * 10 + (c - L'0');
    }
    if (digits) return value;
  }
  // Each draw is refused with odds of 96 in 2^32, so eight refusals in a row end as nullopt
  // instead of looping; a failed random source ends at once.
  for (int draw = 0; draw < 8; ++draw) {
    const auto random = SystemRandom();
    if (!random) return std::nullopt;
    if (const auto bucket = BucketFromRandom(*random)) {
      WriteIniString(iniPath, kBucketKey, std::to_wstring(*bucket));
      return bucket;
    }
  }
  return std::nullopt;
}

KeyRingState ReadKeyRingState(const std::wstring& iniPath) {
  SettingsLock lock(iniPath);
  KeyRingState state;
  for (size_t i = 0; i < kMaxEndorsedKeys; ++i) {
    // Slots that are empty or do not parse are skipped, so the keys that remain move up in order.
    if (const auto key = ParseUpdateKeyHex(Narrow(ReadIniString(iniPath, EndorsedKeyName(i).c_str(), L"")))) {
      state.endorsed.push_back(*key);
    }
  }
  const std::string retired = Narrow(ReadIniString(iniPath, kRetiredKey, L""));
  size_t start = 0;
  while (start < retired.size()) {
    size_t comma = retired.find(',', start);
    if (comma == std::string::npos) comma = retired.size();
    const std::string id = retired.substr(start, comma - start);
    // Each id must be 16 lowercase hex digits; empty pieces from stray commas are skipped and only
    // the first two valid ids are kept.
    if (id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos && state.retiredBuiltIn.size() < 2) {
      state.retiredBuiltIn.push_back(id);
    }
    start = comma + 1;
  }
  return state;
}

void WriteKeyRingState(const std::wstring& iniPath, const KeyRingState& state) {
  SettingsLock lock(iniPath);
  for (size_t i = 0; i < kMaxEndorsedKeys; ++i) {
    // Slots past the endorsed count are written empty, clearing any key left there before.
    const std::string hex = i < state.endorsed.size() ? UpdateKeyHex(state.endorsed[i]) : std::string();
    WriteIniString(iniPath, EndorsedKeyName(i).c_str(), std::wstring(hex.begin(), hex.end()));
  }
  std::wstring retired;
  for (const std::string& id : state.retiredBuiltIn) retired += (retired.empty() ? L"" : L",") + std::wstring(id.begin(), id.end());
  WriteIniString(iniPath, kRetiredKey, retired);
}

std::vector<RingKey> InstallUpdateKeys(const std::wstring& iniPath) {
  return LiveUpdateKeys(BuiltInBackupKey(), BuiltInCurrentKey(), ReadKeyRingState(iniPath));
}

ChannelOutcome LastUpdateOutcome(const std::wstring& iniPath) {
  return ParseChannelOutcome(ReadIniString(iniPath, kLastKey, L""));
}

void RecordUpdateOutcome(const std::wstring& iniPath, const ChannelOutcome& outcome) {
  WriteIniString(iniPath, kLastKey, FormatChannelOutcome(outcome));
}

void NoteUnwritableInstall(const std::wstring& iniPath, int64_t nowUtc) {
  WriteIniString(iniPath, L"UpdateRetryAfter", std::to_wstring(nowUtc + kUnwritableWaitSeconds));
}

bool WaitingAfterUnwritable(const std::wstring& iniPath, int64_t nowUtc) {
  const auto after = ParseSerial(ReadIniString(iniPath, L"UpdateRetryAfter", L""));
  if (!after) return false;
  const int64_t retryAt = static_cast<int64_t>(*after);
  // Example: noted at now 1000 gives 87400; at 2000 it waits (85400 left); with the clock set back
  // to 0, 87400 is more than a day ahead and is not waited for.
  return nowUtc < retryAt && retryAt - nowUtc <= kUnwritableWaitSeconds;
}
