#include "VgZideZer.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <gdiplus.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "AppFolders.h"
#include "CrashGuard.h"
#include "CrashReport.h"
#include "CrashUpload.h"
#include "FileNames.h"
#include "InstallLayout.h"
#include "InstanceGuard.h"
#include "Installer.h"
#include "Log.h"
#include "ModulePath.h"
#include "PluginCalls.h"
#include "MainLayout.h"
#include "MainWndFactory.h"
#include "SkinPreload.h"
#include "StartCommand.h"
#include "StartTimes.h"
#include "Text.h"
#include "UpdateHealth.h"
#include "Updater.h"
#include "UpdateStart.h"
#include "UpdateWatchdog.h"
#include "VersionBlock.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
// How long the first start of an applied version may take to its first
// frame before it is taken as hung. A first frame comes within a second or
// two; the margin is for a slow or busy machine (a scan on first sight of a
// new binary, a swapping system) that must not cost the player a good
// version. A build for the updater's tests sets a short one.
#ifndef QE_UPDATE_WATCHDOG_SECONDS
#define QE_UPDATE_WATCHDOG_SECONDS 120
#endif
constexpr ULONGLONG kFirstFrameDeadlineMs = ULONGLONG{QE_UPDATE_WATCHDOG_SECONDS} * 1000;

// The main window's art: its face, then its buttons' strips.
constexpr UINT kMainWindowArt[] = {IDP_MAIN_FACE, IDP_MAIN_CLOSE,   IDP_LINK_HOME,  IDP_MAIN_MINIMIZE,
                                   IDP_LINK_PAY,  IDP_LINK_SERVICE, IDP_LINK_FORUM};

// The DPI the main window will lay itself out at: it is made at the
// screen's origin, on the primary monitor.
int FirstMainWindowDpi() {
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(primary, &info)) return WindowDpi(nullptr);
  return PlaceMainWindow(MonitorDpi(primary), info.rcMonitor, info.rcWork).dpi;
}

// The whole command line split, for ParseStartCommand. A tail without a
// blank holds one argument at most, which the tail itself gives: splitting
// is left out then, because it loads the shell's library before the face.
std::vector<std::wstring> SplitCommandLine(const std::wstring& tail) {
  std::vector<std::wstring> args;
  if (TrimCommand(tail).find_first_of(L" \t") == std::wstring::npos) return args;
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  return args;
}

}  // namespace

CVgZideZer::CVgZideZer() = default;

CVgZideZer::~CVgZideZer() = default;

BOOL CVgZideZer::InitInstance() {
  MarkStart(StartTimeMark::kEntry);
  InstallCrashGuards();
  CWinApp::InitInstance();
  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no callback, background thread on
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);
  MarkStart(StartTimeMark::kGraphicsStarted);

  const StartCommand start = ParseStartCommand(m_lpCmdLine, SplitCommandLine(m_lpCmdLine));
  m_strCommand = start.command;
  const std::wstring exePath = ModuleFileName();
  const bool installedCopy = IsInstalledCopy(InstallLayout(FolderOf(exePath)));
  const bool installing = m_strCommand != L"ns" && !installedCopy;
  // The install this run belongs to: its own folder for the installed copy
  // (and for "ns", which runs where it is), the per-user folder for a
  // downloaded copy that is about to install there.
  const std::wstring installFolder = installing ? PerUserInstallFolder(false) : FolderOf(exePath);
  // An installing run's lines wait until something is installed, so a run
  // that installs nothing leaves no folder behind. A dump's module list
  // names the running file, and a downloaded copy's name carries the ids:
  // such runs write none.
  if (installing) HoldLog();
  if (installing || FoldedPath(FileNameOf(exePath)) != FoldedPath(InstallLayout::kExeName)) WriteCrashDumps(false);
  SetLogFolder(InstallLayout(installFolder).LogFolder());
  LogPreviousCrash();
  // From the loaded image: after an update its path may name another file.
  const std::optional<ClientVersion> ownVersion = RunningImageVersion();
  // What a dump of this run says of the build that crashed.
  CrashFacts crashFacts{true, ownVersion ? WideToUtf8(FormatClientVersion(*ownVersion)) : "",
                        ImageBuildId(GetModuleHandleW(nullptr)), false};
  SetCrashDumpComment(FormatCrashFacts(crashFacts));
  LogInfo(std::wstring(L"start: version ") + (ownVersion ? FormatClientVersion(*ownVersion) : L"unknown") +
          L", switches \"" + m_strCommand + L"\", delay " + std::to_wstring(start.delayMs / 60000) +
          L" min, install folder " + installFolder);
  MarkStart(StartTimeMark::kLogStarted);
  // Only the install's own qe.exe takes the update step: a copy of it
  // elsewhere or qe.old.exe started by hand does not.
  const bool installedExe = installedCopy && FoldedPath(FileNameOf(exePath)) == FoldedPath(InstallLayout::kExeName);
  m_updater = std::make_unique<Updater>(exePath, installedExe ? ownVersion : std::nullopt);
  // Before the delay: the version that starts next waits the delay itself.
  if (m_updater->AtStart()) {
    LogInfo(L"exit: handed over after the update step");
    ExitInstance();
    std::exit(0);
  }
  MarkStart(StartTimeMark::kUpdateStep);
  if (start.delayMs > 0) Sleep(start.delayMs);
  // The face decodes while the window is made: only a run that shows it.
  if (!installing) StartSkinPreload({std::begin(kMainWindowArt), std::end(kMainWindowArt)}, &FirstMainWindowDpi);

  // OLE is needed by the installer's shortcuts and by the browsers, which
  // come after the first frame; starting it costs time the face need not
  // wait for. So only a run that is about to install starts it here.
  if (m_strCommand != L"ns") {
    if (installing) InitializeOle();
    const int installed = InstallIfNeeded(m_strCommand);
    if (installed != kInstallNotNeeded) {
      LogInfo(installed == kInstalled ? L"exit: the installing run is done" : L"exit: the installing run could not install");
      m_nExitCode = installed == kInstalled ? 0 : 1;
      std::exit(ExitInstance());
    }
    MarkStart(StartTimeMark::kInstallCheck);
  }

  const bool hidden = m_strCommand == L"-hh";
  // Every start opens a client, beside any that run already: each holds its
  // presence on the install while it lives.
  m_installPresence = JoinInstall(exePath).handle;
  MarkStart(StartTimeMark::kJoined);
  m_strExePath = exePath;
  const size_t others = MainWindowsOfInstall(exePath).size();
  LogInfo(L"start: joined the install, " + std::to_wstring(others) + L" other client(s) of it running");

  if (m_updater->Joined(m_installPresence, kFirstFrameDeadlineMs)) {
    LogInfo(L"exit: handed over to the installed qe.exe");
    ExitInstance();
    std::exit(0);
  }
  MarkStart(StartTimeMark::kClaimed);
  if (m_updater->FirstStartOfAppliedVersion()) {
    crashFacts.firstStartAfterUpdate = true;
    SetCrashDumpComment(FormatCrashFacts(crashFacts));
  }
#ifdef QE_FAIL_AFTER_START
  // Only in a build made for the updater's tests: a version that never
  // shows its first frame.
  LogError(L"start: this build ends here on purpose");
  RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
#ifdef QE_HANG_BEFORE_FIRST_FRAME
  // Likewise: a version that hangs before its first frame.
  LogError(L"start: this build hangs here on purpose");
  for (;;) Sleep(INFINITE);
#endif

  m_mainWindow.reset(CreateMainWnd(m_session, hidden ? kStartHidden : kStartVisible, m_updater.get()));
  m_pMainWnd = m_mainWindow.get();
  StopSkinPreload();  // the window has taken its art
  if (HWND hwnd = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr) {
    MarkStart(StartTimeMark::kWindowCreated);
    ShowWindow(hwnd, hidden ? SW_HIDE : SW_SHOW);
    UpdateWindow(hwnd);
    MarkStart(StartTimeMark::kFirstFrame);
    LogInfo(hidden ? L"start: main window drawn, hidden" : L"start: main window shown");
    LogInfo(L"start: ms since the process was created: " + FormatStartTimes(StartTimes()));
    m_updater->FirstFrameShown(m_installPresence);
  } else {
    LogError(L"exit: the main window could not be created");
  }
  InitializeOle();  // before the message loop runs the posted creation of the page area
  return TRUE;
}

void CVgZideZer::InitializeOle() {
  if (m_bOleInitialized) return;
  const HRESULT result = OleInitialize(nullptr);
  m_bOleInitialized = SUCCEEDED(result);
  // Logged as it happens: the log tells what a start did before its face.
  LogInfo(m_bOleInitialized ? std::wstring(L"start: OLE started")
                            : L"start: OLE could not be started, error " + std::to_wstring(static_cast<long>(result)));
}

int CVgZideZer::ExitInstance() {
  // A first-frame watch still on holds the presence: it comes back, unless
  // the watch's hung path took it (that path ends this process, and is
  // waited for).
  if (m_updater) m_updater->EndFirstFrameWatch(m_installPresence);
  m_mainWindow.reset();
  m_updater.reset();  // cancels a check under way and joins its worker
  // The game window is gone and has told the plugin to end its poll; a
  // plugin blocked in a call is not waited for beyond a bound.
  StopPluginCalls();
  StopSkinPreload();
  if (m_gdiplusToken) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
  if (m_bOleInitialized) {
    OleUninitialize();
    m_bOleInitialized = false;
  }
  const int code = CWinApp::ExitInstance();
  LogInfo(L"exit code " + std::to_wstring(code));
  ReleaseHeldLog(HeldLogRelease::kIfFolderExists);  // held still: this run installed nothing
  LeaveInstall(m_strExePath, m_installPresence);
  return code;
}
