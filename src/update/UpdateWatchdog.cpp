#include "UpdateWatchdog.h"

#include "InstallLayout.h"
#include "Log.h"
#include "UpdateApply.h"
#include "UpdateChannelState.h"

namespace {
// The exit code of a start that was given up as hung.
constexpr UINT kHungExitCode = 3;

void GiveUpHungStart(const std::wstring& installDir, const ApplyRecord& record, UniqueHandle presence,
                     ULONGLONG deadlineMs) {
  const std::wstring seconds = std::to_wstring(deadlineMs / 1000);
  LogError(L"update: " + FormatClientVersion(record.version) + L" showed no first frame within " + seconds +
           L" s; taken as hung");
  const bool rolledBack =
      RollBackAppliedVersion(installDir, record, L"the applied version hung before its first frame");
  // Released before anything starts, so that the next qe.exe can claim the install.
  presence.Reset();
  if (rolledBack) {
    RecordUpdateOutcome(InstallLayout(installDir).Settings(), {ChannelEvent::kRolledBackHang, {}, record.version});
    LogInfo(L"update: starting the restored qe.exe");
    StartWithSameCommandLine(InstallLayout(installDir).Exe());
  } else if (GetFileAttributesW(InstallLayout(installDir).PreviousExe().c_str()) != INVALID_FILE_ATTRIBUTES) {
    // The files could not be moved just now: the previous version still
    // runs this session, and the record, marked started, makes the next
    // start try the rollback again.
    LogError(L"update: the hung version stays until the next start rolls it back; qe.old.exe runs for this session");
    StartWithSameCommandLine(InstallLayout(installDir).PreviousExe());
  } else {
    LogError(L"update: the hung version stays, and there is no previous version to go back to");
  }
  LogInfo(L"exit: hung start of " + FormatClientVersion(record.version) + L" ended");
  // The start's own thread is stuck: nothing else would end this process.
  TerminateProcess(GetCurrentProcess(), kHungExitCode);
}
}  // namespace

std::unique_ptr<HealthWatchdog> WatchAppliedVersionStart(const std::wstring& installDir, const ApplyRecord& record,
                                                         UniqueHandle& presence, ULONGLONG deadlineMs) {
  auto watchdog = std::make_unique<HealthWatchdog>(
      deadlineMs, [installDir, record, deadlineMs](UniqueHandle held) {
        GiveUpHungStart(installDir, record, std::move(held), deadlineMs);
      });
  if (!watchdog->Start(presence)) {
    LogError(L"update: the first frame of " + FormatClientVersion(record.version) +
             L" cannot be watched, error " + std::to_wstring(GetLastError()));
    return nullptr;
  }
  LogInfo(L"update: waiting up to " + std::to_wstring(deadlineMs / 1000) + L" s for the first frame of " +
          FormatClientVersion(record.version));
  return watchdog;
}
