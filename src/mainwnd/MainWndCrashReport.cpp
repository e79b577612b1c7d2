// After a crash the next start of the installed client sends the dump to
// the operator, as the player chose with "CrashUpload": always, never, or
// ask (the default). The sending runs on a worker; its outcome comes back
// by a posted task.
#include "AppFolders.h"
#include "CrashConsent.h"
#include "CrashReport.h"
#include "CrashUpload.h"
#include "Log.h"
#include "MainWnd.h"
#include "WindowTask.h"

namespace {
constexpr wchar_t kChoiceKey[] = L"CrashUpload";
// The dump the player was last asked about: a start asks once a crash.
constexpr wchar_t kAskedKey[] = L"CrashUploadAsked";

size_t FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return static_cast<size_t>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}
}  // namespace

void CMainWnd::StartCrashReport() {
  if (m_crashUpload) return;
  // Only the installed copy: a copy run from elsewhere has no install's logs.
  if (!IsInstalledCopy(InstallLayout(m_strExeDir))) return;
  const CrashUploadChoice choice = ParseCrashUploadChoice(ReadIniString(m_strIniPath, kChoiceKey, L"ask"));
  if (choice == CrashUploadChoice::kNever) return;
  const std::wstring dump = NewestCrashDump(LogFolder());
  if (dump.empty()) return;
  if (choice == CrashUploadChoice::kAsk) {
    // Nothing leaves the machine until the player has said yes, and a
    // crash is asked about once.
    if (ReadIniString(m_strIniPath, kAskedKey, L"") == dump) return;
    PostTask(m_hWnd, [this, dump] { AskCrashReport(dump); });
    return;
  }
  SendCrashReport();
}

void CMainWnd::AskCrashReport(const std::wstring& dump) {
  CCrashConsent prompt(FileBytes(LogFolder() + dump));
  const bool send = prompt.DoModal() == IDOK;
  WriteIniString(m_strIniPath, kAskedKey, dump);
  if (prompt.Always()) {
    const CrashUploadChoice kept = send ? CrashUploadChoice::kAlways : CrashUploadChoice::kNever;
    WriteIniString(m_strIniPath, kChoiceKey, CrashUploadChoiceText(kept));
  }
  LogInfo(std::wstring(L"crash report: the player chose ") + (send ? L"to send" : L"not to send") +
          (prompt.Always() ? L", from now on" : L""));
  if (send) SendCrashReport();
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
