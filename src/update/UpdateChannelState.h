#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "UpdateKeyRing.h"
#include "UpdateReport.h"

// What the install keeps of its update channel, in static.ini (section
// "qe"); every read-modify-write under the settings lock, so the clients of
// one install agree:
//   UpdateSerial       the highest manifest serial taken
//   UpdateBucket       the install's rollout bucket 0..99, drawn once; it never leaves the machine
//   UpdateKey1..4      endorsed keys (128 hex digits), senior first
//   UpdateKeysRetired  ids of retired built-in keys, comma-separated
//   UpdateLast         the last outcome (UpdateReport.h)

uint64_t HighestUpdateSerial(const std::wstring& iniPath);
// Keeps `serial` when it is higher than the one kept.
void RaiseUpdateSerial(const std::wstring& iniPath, uint64_t serial);

// The kept bucket, or a new one drawn from the system's random source and
// kept. nullopt only when no random number can be had (and none is kept):
// the check then takes no release that is not out to everyone.
std::optional<int> UpdateBucket(const std::wstring& iniPath);

KeyRingState ReadKeyRingState(const std::wstring& iniPath);
void WriteKeyRingState(const std::wstring& iniPath, const KeyRingState& state);
// The keys this install takes: the client's two built-in ones and what the
// settings file says.
std::vector<RingKey> InstallUpdateKeys(const std::wstring& iniPath);

ChannelOutcome LastUpdateOutcome(const std::wstring& iniPath);
void RecordUpdateOutcome(const std::wstring& iniPath, const ChannelOutcome& outcome);

// The built-in keys (Deployment values).
const UpdatePublicKey& BuiltInCurrentKey();
const UpdatePublicKey& BuiltInBackupKey();

// After a download found the install folder unwritable, the next try waits
// a day (UpdateRetryAfter, UTC seconds; a value more than a day ahead, from
// a clock set back, is not waited for).
inline constexpr int64_t kUnwritableWaitSeconds = 24 * 60 * 60;
void NoteUnwritableInstall(const std::wstring& iniPath, int64_t nowUtc);
bool WaitingAfterUnwritable(const std::wstring& iniPath, int64_t nowUtc);
