#include "UpdateApply.h"

#include <windows.h>

#include <vector>

#include "InstallLayout.h"
#include "Log.h"
#include "UpdateChannelState.h"
#include "StagedUpdate.h"
#include "UniqueHandle.h"
#include "UpdatePolicy.h"
#include "UpdateSettings.h"
#include "UpdateSignature.h"

namespace {
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Carried in the environment from a process to the one it starts in its place.
constexpr wchar_t kHandOversVariable[] = L"QE_UPDATE_HANDOVERS";

std::wstring ErrorText(DWORD error) { return L", error " + std::to_wstring(error); }

bool Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// Puts `from` back at `to` after a step that failed half way. A copy when
// the move fails: the install must not be left without its program.
void PutBack(const std::wstring& from, const std::wstring& to) {
  if (Move(from, to, 0)) return;
  const DWORD error = GetLastError();
  if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return;
  LogError(L"update: " + from + L" could not be put back as " + to + ErrorText(error));
}
}  // namespace

UpdateFiles ReadUpdateFiles(const std::wstring& installDir, const ClientVersion& running, StagedBinary& binary) {
  const InstallLayout install(installDir);
  UpdateFiles files;
  files.running = running;
  const UpdatePolicy policy = ReadUpdatePolicy(install);
  files.updatesEnabled = policy.autoUpdate;
  for (const std::wstring& path : {install.StagedManifest(), install.StagedSignature(), install.StagedExe()}) {
    if (FileExists(path)) files.stagedPresent = true;
  }
  if (files.stagedPresent && files.updatesEnabled) {
    // Held from here until it is moved in: what is checked is what goes in.
    if (!binary.Open(install.StagedExe()) && FileExists(install.StagedExe())) {
      files.stagedHeld = false;
      LogWarn(L"update: the staged qe.exe is open in another program" + ErrorText(GetLastError()) +
              L"; it waits for a later start");
    }
    if (files.stagedHeld) {
      if (const auto manifest = CheckStagedUpdate(installDir, InstallUpdateKeys(install.Settings()), binary)) {
        files.staged = manifest->version;
      }
      files.stagedExeVersion = binary.Version();
    }
  }
  files.record = ReadApplyRecord(installDir, &files.recordPresent);
  files.previousExePresent = FileExists(install.PreviousExe());
  files.failedExePresent = FileExists(install.FailedExe());
  files.failedVersion = policy.failedVersion;
  return files;
}

bool ApplyStagedUpdate(const std::wstring& installDir, const ClientVersion& running, const ClientVersion& staged,
                       StagedBinary& binary) {
  const InstallLayout install(installDir);
  const std::wstring exe = install.Exe();
  const std::wstring previous = install.PreviousExe();
  // An older qe.old.exe waits aside until the new one is in place, so a
  // failed apply can put everything back.
  const std::wstring older = install.OlderExe();
  // The record first: a start that finds it without the files swapped takes
  // it for a left-over and removes it.
  if (!WriteApplyRecord(installDir, ApplyRecord{staged, running, false})) {
    LogError(L"update: the apply record could not be written" + ErrorText(GetLastError()) + L"; nothing applied");
    return false;
  }
  const bool hadOlder = FileExists(previous);
  if (hadOlder && !Move(previous, older, MOVEFILE_REPLACE_EXISTING)) {
    LogError(L"update: qe.old.exe could not be moved aside" + ErrorText(GetLastError()) + L"; nothing applied");
    RemoveApplyRecord(installDir);
    return false;
  }
  // A running program's file can be renamed, not overwritten.
  if (!Move(exe, previous, 0)) {
    LogError(L"update: qe.exe could not be moved to qe.old.exe" + ErrorText(GetLastError()) + L"; nothing applied");
    if (hadOlder) PutBack(older, previous);
    RemoveApplyRecord(installDir);
    return false;
  }
  if (!binary.MoveTo(exe)) {
    LogError(L"update: the staged qe.exe could not be moved into place" + ErrorText(GetLastError()) +
             L"; the previous qe.exe is put back");
    PutBack(previous, exe);
    if (hadOlder) PutBack(older, previous);
    RemoveApplyRecord(installDir);
    return false;
  }
  binary.Close();  // it is qe.exe now, about to be started
  if (hadOlder) DeleteFileW(older.c_str());
  return true;
}

bool RollBackUpdate(const std::wstring& installDir, const ClientVersion& failed) {
  const InstallLayout install(installDir);
  const std::wstring exe = install.Exe();
  const std::wstring previous = install.PreviousExe();
  const std::wstring failedExe = install.FailedExe();
  // Moved aside, not deleted: it is this very process's file.
  if (!Move(exe, failedExe, MOVEFILE_REPLACE_EXISTING)) {
    LogError(L"update: the failed qe.exe could not be moved aside" + ErrorText(GetLastError()) + L"; not rolled back");
    return false;
  }
  if (!Move(previous, exe, 0)) {
    LogError(L"update: qe.old.exe could not be moved back to qe.exe" + ErrorText(GetLastError()) +
             L"; not rolled back");
    PutBack(failedExe, exe);
    return false;
  }
  RememberFailedUpdate(install.Settings(), failed);
  return true;
}

bool RollBackAppliedVersion(const std::wstring& installDir, const ApplyRecord& record, const std::wstring& why) {
  const std::wstring failed = FormatClientVersion(record.version);
  LogWarn(L"update: rolling back " + failed + L": " + why);
  if (!RollBackUpdate(installDir, record.version)) return false;
  LogInfo(L"update: qe.exe of " + failed + L" moved aside, qe.old.exe is qe.exe again");
  if (RemoveApplyRecord(installDir)) {
    LogInfo(L"update: removed the apply record of " + failed);
  } else {
    LogError(L"update: the apply record could not be removed" + ErrorText(GetLastError()));
  }
  // From the record: this process's own path now names the restored file,
  // and the system may still answer for it with the loaded module's version block.
  LogInfo(L"update: rolled back " + failed + L" to " + FormatClientVersion(record.previous) + L"; " + failed +
          L" will not be staged again");
  return true;
}

StartStep CarryOutUpdatePlan(const std::wstring& installDir, const UpdateFiles& files, const UpdatePlan& plan,
                             StagedBinary& binary) {
  if (plan.removeFailedExe) {
    // The failed version may still be ending; a later start tries again.
    if (DeleteFileW(InstallLayout(installDir).FailedExe().c_str())) LogInfo(L"update: removed the failed version's file");
  }
  if (plan.action == UpdateAction::kRollBack) {
    if (RollBackAppliedVersion(installDir, *files.record, plan.recordWhy)) {
      RecordUpdateOutcome(InstallLayout(installDir).Settings(), {ChannelEvent::kRolledBackCrash, {}, files.record->version});
      return StartStep::kStartInstalled;
    }
    // A scanner may hold a file, or the folder may not be writable just
    // now: the record stays (started), so the next start tries again, and
    // meanwhile the previous version runs from where it is. Its update
    // checks must not fetch the failed version again.
    RememberFailedUpdate(InstallLayout(installDir).Settings(), files.record->version);
    LogWarn(L"update: " + FormatClientVersion(files.record->version) +
            L" could not be rolled back now; qe.old.exe runs for this session, the rollback is tried again at the "
            L"next start");
    return StartStep::kStartPrevious;
  }
  if (plan.action == UpdateAction::kNoWayBack) {
    // Its start would only fail again: the player is told instead, at each
    // start, until the client is installed anew (the uninstaller takes the record).
    RememberFailedUpdate(InstallLayout(installDir).Settings(), files.record->version);
    LogError(L"update: " + FormatClientVersion(files.record->version) + L" is not started: " + plan.recordWhy +
             L"; the player is asked to install the client again");
    return StartStep::kTellNoWayBack;
  }
  if (plan.removeRecord) {
    LogInfo(L"update: removing the apply record: " + plan.recordWhy);
    if (!RemoveApplyRecord(installDir)) LogError(L"update: the apply record could not be removed" + ErrorText(GetLastError()));
  }
  if (plan.action == UpdateAction::kApply) {
    const std::wstring from = FormatClientVersion(files.running);
    const std::wstring to = FormatClientVersion(*files.staged);
    if (!ApplyStagedUpdate(installDir, files.running, *files.staged, binary)) return StartStep::kRunOn;  // staged: tried again next start
    DiscardStagedUpdate(installDir);
    LogInfo(L"update: applied " + to + L" (was " + from + L", kept as qe.old.exe)");
    RecordUpdateOutcome(InstallLayout(installDir).Settings(), {ChannelEvent::kApplied, {}, *files.staged});
    return StartStep::kStartInstalled;
  }
  binary.Close();  // so that the staged files can go
  if (plan.discardStaged) {
    LogInfo(L"update: removing the staged update: " + plan.stagedWhy);
    DiscardStagedUpdate(installDir);
  }
  return StartStep::kRunOn;
}

int HandOversBeforeThis() {
  // Read at first use and taken out of the environment, so that nothing
  // this process starts for other reasons inherits it.
  static const int count = [] {
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(kHandOversVariable, text, 16);
    SetEnvironmentVariableW(kHandOversVariable, nullptr);
    return length > 0 && length < 16 ? _wtoi(text) : 0;
  }();
  return count;
}

bool StartWithSameCommandLine(const std::wstring& exePath) {
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  // Only how to show comes along; the rest of what this process was given is its own.
  STARTUPINFOW passed{};
  passed.cb = sizeof(passed);
  passed.dwFlags = startup.dwFlags & STARTF_USESHOWWINDOW;
  passed.wShowWindow = startup.wShowWindow;
  const wchar_t* line = GetCommandLineW();
  std::vector<wchar_t> commandLine(line, line + wcslen(line) + 1);
  const int handOvers = HandOversBeforeThis() + 1;
  SetEnvironmentVariableW(kHandOversVariable, std::to_wstring(handOvers).c_str());
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &passed, &process) != 0;
  const DWORD error = GetLastError();
  SetEnvironmentVariableW(kHandOversVariable, nullptr);
  if (!started) {
    LogError(L"update: " + exePath + L" could not be started" + ErrorText(error));
    return false;
  }
  const UniqueHandle thread(process.hThread), child(process.hProcess);  // not waited for
  AllowSetForegroundWindow(process.dwProcessId);  // the player's start may bring it to the front
  return true;
}
