// After a crash the next start of the installed client sends the dump to
// the operator, as the player chose with "CrashUpload": always, never, or
// ask (the default). The sending runs on a worker; its outcome comes back
// by a posted task.
#include "CrashReport.h"
#include "CrashUpload.h"
#include "Log.h"
#include "MainWnd.h"
#include "WindowTask.h"

namespace {
constexpr wchar_t kChoiceKey[] = L"CrashUpload";
}  // namespace

void CMainWnd::StartCrashReport() {
  if (m_crashUpload) return;
  // Only the installed copy: a copy run from elsewhere has no install's logs.
  if (ReadIniString(m_strIniPath, L"inner", L"") != L"1") return;
  const CrashUploadChoice choice = ParseCrashUploadChoice(ReadIniString(m_strIniPath, kChoiceKey, L"ask"));
  if (choice == CrashUploadChoice::kNever) return;
  if (NewestCrashDump(LogFolder()).empty()) return;
  if (choice == CrashUploadChoice::kAsk) {
    // Nothing leaves the machine until the player has said yes.
    LogInfo(L"crash report: a dump waits; CrashUpload=ask");
    return;
  }
  SendCrashReport();
}

void CMainWnd::SendCrashReport() {
  if (m_crashUpload) return;
  m_crashUpload = std::make_unique<CrashUploadWorker>();
  HWND window = m_hWnd;
  const bool started = m_crashUpload->Start(OwnCrashUploadOptions(), [window](CrashUploadOutcome outcome) {
    PostTask(window, [outcome] { LogInfo(std::wstring(L"crash report: ") + CrashUploadOutcomeName(outcome)); });
  });
  if (!started) {
    LogWarn(L"crash report: the worker could not start");
    m_crashUpload.reset();
  }
}
