#include "UpdateStart.h"

#include <windows.h>

#include "InstallLayout.h"
#include "Log.h"
#include "Product.h"

namespace {
// Beyond this many hand-overs in a row something reads versions wrongly:
// the process runs on as it is rather than start another.
constexpr int kMostHandOvers = 4;

// What the player reads when the updated client never came up and there is
// no previous version to go back to.
constexpr wchar_t kNoWayBackText[] =
    L"客户端更新后无法启动，且没有可恢复的旧版本。\n请先卸载客户端，再重新下载安装。";
}  // namespace

StartStep StepForThisImage(const std::wstring& installDir, const ClientVersion& running) {
  const std::optional<ClientVersion> installed = FileVersionOf(InstallLayout(installDir).Exe());
  if (installed == running) return StartStep::kRunOn;
  if (!installed) {
    LogError(L"update: the installed qe.exe's version block cannot be read; no update step");
    return StartStep::kRunOn;
  }
  if (HandOversBeforeThis() >= kMostHandOvers) {
    LogError(L"update: qe.exe holds " + FormatClientVersion(*installed) + L", this process runs " +
             FormatClientVersion(running) + L", after " + std::to_wstring(HandOversBeforeThis()) +
             L" hand-overs; it runs on and leaves the updater's files alone");
    return StartStep::kRunOn;
  }
  LogInfo(L"update: qe.exe was replaced by " + FormatClientVersion(*installed) + L" since this process (" +
          FormatClientVersion(running) + L") started; it starts that one instead");
  return StartStep::kStartInstalled;
}

StartStep TakeUpdateStepAtStart(const std::wstring& installDir, const ClientVersion& running) {
  const std::optional<ClientVersion> installed = FileVersionOf(InstallLayout(installDir).Exe());
  if (installed != running) return StepForThisImage(installDir, running);  // nothing here is this process's
  StagedBinary binary;
  const UpdateFiles files = ReadUpdateFiles(installDir, running, binary);
  return CarryOutUpdatePlan(installDir, files, PlanUpdateAtStart(files), binary);
}

bool FinishUpdateStep(const std::wstring& installDir, StartStep step) {
  switch (step) {
    case StartStep::kRunOn:
      return false;
    case StartStep::kStartInstalled:
      return StartWithSameCommandLine(InstallLayout(installDir).Exe());
    case StartStep::kStartPrevious:
      return StartWithSameCommandLine(InstallLayout(installDir).PreviousExe());
    case StartStep::kTellNoWayBack:
      MessageBoxW(nullptr, kNoWayBackText, product::kDisplayName, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      LogInfo(L"update: the player was told to install the client again");
      return true;
  }
  return false;
}
