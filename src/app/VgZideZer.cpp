#include "VgZideZer.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <gdiplus.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "CrashGuard.h"
#include "FileNames.h"
#include "InstanceGuard.h"
#include "Installer.h"
#include "Log.h"
#include "ModulePath.h"
#include "PluginCalls.h"
#include "MainLayout.h"
#include "MainWndFactory.h"
#include "Product.h"
#include "SkinPreload.h"
#include "StartCommand.h"
#include "StagedUpdate.h"
#include "StartTimes.h"
#include "UpdateHealth.h"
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

bool IsInstallingRun(const std::wstring& command, const std::wstring& exePath) {
  return command != L"ns" && !IsInstalledCopy(FolderOf(exePath));
}

// The install this run belongs to: its own folder for the installed copy
// (and for "ns", which runs where it is), the per-user folder for a
// downloaded copy that is about to install there.
std::wstring InstallFolderOfRun(const std::wstring& command, const std::wstring& exePath) {
  return IsInstallingRun(command, exePath) ? PerUserInstallFolder(false) : FolderOf(exePath);
}

// Applies a staged update or rolls back one that never came up, while no
// client of this install runs (UpdateStart.h says who may touch what).
// True when another program now runs in this one's place (or the player was
// told the client cannot start): this process must end.
bool HandOverToUpdatedClient(const std::wstring& installFolder, const std::wstring& exePath,
                             const ClientVersion& running) {
  HANDLE claim = nullptr;
  if (!ClaimInstall(exePath, claim)) return false;  // a running client: nothing changes under it
  const StartStep step = TakeUpdateStepAtStart(installFolder, running);
  // Released before anything else starts, so that it can claim the install.
  if (claim) CloseHandle(claim);
  return FinishUpdateStep(installFolder, step);
}

// A start that found the install held at its update step (another start
// was applying) may hold it now with qe.exe replaced meanwhile: it lets go
// and the installed version starts in its place. True: this process ends.
bool HandOverToInstalledVersion(const std::wstring& installFolder, const std::wstring& exePath,
                                const ClientVersion& running, HANDLE& presence) {
  if (StepForThisImage(installFolder, running) != StartStep::kStartInstalled) return false;
  LeaveInstall(exePath, presence);
  return FinishUpdateStep(installFolder, StartStep::kStartInstalled);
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
  const std::wstring installFolder = InstallFolderOfRun(m_strCommand, exePath);
  // An installing run's lines wait until something is installed, so a run
  // that installs nothing leaves no folder behind. A dump's module list
  // names the running file, and a downloaded copy's name carries the ids:
  // such runs write none.
  const bool installing = IsInstallingRun(m_strCommand, exePath);
  if (installing) HoldLog();
  if (installing || FoldedPath(FileNameOf(exePath)) != FoldedPath(product::kExeName)) WriteCrashDumps(false);
  SetLogFolder(installFolder + L"logs\\");
  LogPreviousCrash();
  // Only the install's own qe.exe updates: a copy of it elsewhere or qe.old.exe started by hand does not.
  const bool installedClient = !installing && FoldedPath(FileNameOf(exePath)) == FoldedPath(product::kExeName);
  // From the loaded image: after an update its path may name another file.
  const std::optional<ClientVersion> ownVersion = RunningImageVersion();
  const std::optional<ClientVersion> running = installedClient ? ownVersion : std::nullopt;
  LogInfo(std::wstring(L"start: version ") + (ownVersion ? FormatClientVersion(*ownVersion) : L"unknown") +
          L", switches \"" + m_strCommand + L"\", delay " + std::to_wstring(start.delayMs / 60000) +
          L" min, install folder " + installFolder);
  MarkStart(StartTimeMark::kLogStarted);
  // Before the delay: the version that starts next waits the delay itself.
  // An empty update folder has nothing to apply, roll back or count.
  const bool updateFiles = running && UpdateFolderHoldsFiles(installFolder);
  if (updateFiles && HandOverToUpdatedClient(installFolder, exePath, *running)) {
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
  const InstallPresence presence = JoinInstall(exePath);
  m_hInstallClaim = presence.handle;
  MarkStart(StartTimeMark::kJoined);
  m_strExePath = exePath;
  const size_t others = MainWindowsOfInstall(exePath).size();
  LogInfo(L"start: joined the install, " + std::to_wstring(others) + L" other client(s) of it running");

  if (running && HandOverToInstalledVersion(installFolder, exePath, *running, m_hInstallClaim)) {
    LogInfo(L"exit: handed over to the installed qe.exe");
    ExitInstance();
    std::exit(0);
  }

  MarkStart(StartTimeMark::kClaimed);
  if (updateFiles) {
    // Right before the window: a delay or an install is never counted.
    if (const std::optional<ApplyRecord> applied = NoteUpdateStart(installFolder, *running)) {
      m_firstFrameWatch = WatchAppliedVersionStart(installFolder, *applied, m_hInstallClaim, kFirstFrameDeadlineMs);
    }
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

  m_mainWindow.reset(CreateMainWnd(hidden ? kStartHidden : kStartVisible));
  m_pMainWnd = m_mainWindow.get();
  StopSkinPreload();  // the window has taken its art
  if (HWND hwnd = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr) {
    MarkStart(StartTimeMark::kWindowCreated);
    ShowWindow(hwnd, hidden ? SW_HIDE : SW_SHOW);
    UpdateWindow(hwnd);
    MarkStart(StartTimeMark::kFirstFrame);
    LogInfo(hidden ? L"start: main window drawn, hidden" : L"start: main window shown");
    LogInfo(L"start: ms since the process was created: " + FormatStartTimes(StartTimes()));
    // Too late once the watchdog has given this start up: it is rolling
    // back and ends this process, and the record is its to remove.
    const bool inTime = !m_firstFrameWatch || m_firstFrameWatch->MarkHealthy();
    if (running && inTime) MarkUpdateHealthy(installFolder, *running);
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
  // Before the claim goes: a watchdog that is rolling back owns it and ends
  // this process; waiting for it keeps the claim from being closed twice.
  m_firstFrameWatch.reset();
  m_mainWindow.reset();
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
  LeaveInstall(m_strExePath, m_hInstallClaim);
  return code;
}
