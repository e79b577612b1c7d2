/*
 * Tracks the apply record across an applied version's first start and first frame. NoteUpdateStart
 * marks the record as started once, and MarkUpdateHealthy removes it; each acts only when the
 * record names the running version.
 */
#include "UpdateHealth.h"

#include <windows.h>

#include "ApplyRecord.h"
#include "Log.h"

std::optional<ApplyRecord> NoteUpdateStart(const std::wstring& installDir, const ClientVersion& running) {
  std::optional<ApplyRecord> record = ReadApplyRecord(installDir);
  // A record already marked as started gives nothing, so only the first start after an apply is
  // counted and watched.
  if (!record || record->version != running || record->started) return std::nullopt;
  record->started = true;
  if (WriteApplyRecord(installDir, *record)) {
    LogInfo(L"update: first start of " + FormatClientVersion(running));
  } else {
    LogError(L"update: the start of " + FormatClientVersion(running) + L" could not be recorded, error " +
             std::to_wstring(GetLastError()));
  }
  // The record is returned even when it could not be written, so the first frame is still watched.
  return record;
}

void MarkUpdateHealthy(const std::wstring& installDir, const ClientVersion& running) {
  const std::optional<ApplyRecord> record = ReadApplyRecord(installDir);
  if (!record || record->version != running) return;
  if (RemoveApplyRecord(installDir)) {
    LogInfo(L"update: " + FormatClientVersion(running) + L" is up; " + FormatClientVersion(record->previous) +
            L" stays as qe.old.exe");
  } else {
    LogError(L"update: the apply record of " + FormatClientVersion(running) + L" could not be removed, error " +
             std::to_wstring(GetLastError()));
  }
}
