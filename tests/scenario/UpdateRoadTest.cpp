// The updater as a player meets it, against the local portal: a higher
// version published with tools/update/publish.py is staged while the client
// (and its game window) runs, changes nothing until the next start, then
// runs with the old one kept; a version that never comes up is rolled back
// at the start after and not staged again, and one that hangs before its
// first frame is rolled back by its own watchdog. Checked from outside: the
// installed files' version blocks, the log, the portal's request record.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "CrashReport.h"
#include "CrashUpload.h"
#include "ClientVersion.h"
#include "HostProgram.h"
#include "LogEvents.h"
#include "MessageBoxAnswerer.h"
#include "Portal.h"
#include "RunningClient.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr DWORD kStagingMs = 90000;  // the check runs after the page area; the download is a few MiB

// The builds: what is installed, the next version, one after it that faults
// before its first frame, and one that hangs there (its watchdog gives it
// five seconds).
const std::string kNow = QE_TEST_VERSION_NOW;
const std::string kNext = QE_TEST_VERSION_NEXT;
const std::string kFailing = QE_TEST_VERSION_FAILING;
const std::string kHanging = QE_TEST_VERSION_HANGING;

std::wstring Installed() { return InstallFolder() + L"qe.exe"; }
std::wstring Previous() { return InstallFolder() + L"qe.old.exe"; }
std::wstring Staged(const wchar_t* name) { return InstallFolder() + L"update\\" + name; }
bool AllStaged() { return FileExists(Staged(L"manifest")) && FileExists(Staged(L"manifest.sig")) && FileExists(Staged(L"qe.exe")); }
bool NoneStaged() { return !FileExists(Staged(L"manifest")) && !FileExists(Staged(L"manifest.sig")) && !FileExists(Staged(L"qe.exe")); }

std::string VersionOf(const std::wstring& exe) {
  const std::optional<ClientVersion> version = FileVersionOf(exe);
  return version ? WideToUtf8(FormatClientVersion(*version)) : "none";
}

std::string Log() { return ReadFileBytes(InstallFolder() + L"logs\\qe.log"); }
bool LogHas(const std::string& prefix, int from = 0) { return FindEvent(LogEvents(Log()), prefix, from) >= 0; }
int LogLength() { return static_cast<int>(LogEvents(Log()).size()); }

// The folder the portal serves under /update/ (a host path in the environment).
std::wstring UpdateSite() {
  const char* host = std::getenv("QE_PORTAL_UPDATE_DIR");
  if (!host || !*host) return {};
  using ToDos = WCHAR*(CDECL*)(const char*);
  auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  if (!toDos) return {};
  WCHAR* dos = toDos(host);
  if (!dos) return {};
  std::wstring folder(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return folder.back() == L'\\' ? folder : folder + L'\\';
}

// The binaries a site holds: publish.py names them after their versions.
std::vector<std::wstring> SiteBinaries(const std::wstring& site) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((site + L"qe*.exe").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

void ClearSite(const std::wstring& site) {
  for (const wchar_t* name : {L"manifest.sig", L"manifest"}) RemovePath(site + name);
  for (const std::wstring& name : SiteBinaries(site)) RemovePath(site + name);
}

// Publishes a build from this test's folder as `version`, as the operator would.
bool Publish(const std::wstring& build, const std::string& version, const std::wstring& site) {
  ClearSite(site);
  const std::wstring source = Utf8ToWide(QE_SOURCE_DIR);
  RunHostProgram(L"/usr/bin/python3 \"" + source + L"/tools/update/publish.py\" --key \"" + source +
                     L"/tools/update/test-key/private.pem\" --passphrase-file \"" + source +
                     L"/tools/update/test-key/passphrase\" --version " + Utf8ToWide(version) + L" \"" +
                     HostPath(ProgramFolder() + build) + L"\" \"" + HostPath(site) + L"\"",
                 60000);
  // The signature is written last.
  return WaitUntil([&] { return FileExists(site + L"manifest.sig"); }, 30000);
}

// The shown main window of a client running from `image` (the installed qe.exe unless said).
HWND WaitForClientFrom(const std::wstring& image, DWORD limitMs);
HWND WaitForInstalledClient(DWORD limitMs = 30000) { return WaitForClientFrom(Installed(), limitMs); }

HWND WaitForClientFrom(const std::wstring& image, DWORD limitMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    found = nullptr;
    for (HWND window = FindWindowW(nullptr, kTitle); window; window = FindWindowExW(nullptr, window, nullptr, kTitle)) {
      if (!IsWindowVisible(window)) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(window, &pid);
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      if (!process) continue;
      wchar_t path[MAX_PATH] = {};
      DWORD size = MAX_PATH;
      const bool read = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
      CloseHandle(process);
      if (read && _wcsicmp(path, image.c_str()) == 0) found = window;
      if (found) return true;
    }
    return false;
  }, limitMs);
  return found;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

// The report the client's next manifest request carries, once it comes:
// the running version and the last outcome, nothing of the player (the
// install's uid and suid come from the download's name, 12345_678).
std::wstring ReportOfRunning(const std::string& running, DWORD limitMs = kStagingMs) {
  const std::wstring prefix = L"/update/manifest?running=" + Utf8ToWide(running);
  std::vector<std::wstring> requests;
  WaitUntil([&] { return !(requests = PortalRequestsStartingWith(prefix)).empty(); }, limitMs);
  return requests.empty() ? L"(no manifest request)" : requests.front().substr(std::wstring(L"/update/manifest?").size());
}

// Puts a published build into update\ as the worker would have staged it.
bool StageFrom(const std::wstring& published) {
  CreateDirectoryW((InstallFolder() + L"update").c_str(), nullptr);
  const std::vector<std::wstring> binaries = SiteBinaries(published);
  if (binaries.size() != 1 || !CopyFileW((published + binaries[0]).c_str(), Staged(L"qe.exe").c_str(), FALSE)) {
    return false;
  }
  for (const wchar_t* name : {L"manifest.sig", L"manifest"}) {
    if (!CopyFileW((published + name).c_str(), Staged(name).c_str(), FALSE)) return false;
  }
  return AllStaged();
}

// A file held open without delete sharing, as a scanner holds what it reads:
// it can be read and started, not moved.
class HeldOpen {
 public:
  explicit HeldOpen(const std::wstring& path)
      : m_file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() { Release(); }
  bool Held() const { return m_file != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_file;
};

// Until a client of the install shows its window or no program of it runs.
bool Settled(DWORD limitMs = 60000) {
  return WaitUntil([] {
    return WaitForInstalledClient(0) != nullptr ||
           (CountProcessesNamed(L"qe.exe") == 0 && CountProcessesNamed(L"qe.old.exe") == 0);
  }, limitMs);
}

class UpdateRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    ASSERT_TRUE(m_browser.Registered());
    m_site = UpdateSite();
    ASSERT_FALSE(m_site.empty()) << "the portal serves no update folder (QE_PORTAL_UPDATE_DIR)";
    RemoveInstall();
    PortalReset();
    const std::wstring downloaded = m_downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    const ProgramRun install = RunProgram(downloaded, L"/s");
    ASSERT_TRUE(install.finished);
    ASSERT_EQ(VersionOf(Installed()), kNow);
  }
  void TearDown() override {
    RemoveInstall();
    ClearSite(m_site);
  }

  // Starts the installed copy as the shortcut does, waits until it has
  // staged what the portal offers, and ends it.
  void StartAndLetItStage() {
    StartedProgram client(Installed(), L"");
    ASSERT_TRUE(client.Started());
    ASSERT_NE(WaitForInstalledClient(), nullptr) << "no main window\n" << Log();
    ASSERT_TRUE(WaitUntil(&AllStaged, kStagingMs)) << "nothing staged\n" << Log();
    ExitRunningClients();
  }

  // Stages the build that faults before its first frame, starts the
  // installed copy to apply it and waits until the fault has ended it: the
  // record then says "started" and qe.old.exe is the previous version.
  void ApplyTheFailingVersion() {
    ASSERT_TRUE(Publish(L"qe_failing.exe", kFailing, m_published.Path()));
    ASSERT_TRUE(StageFrom(m_published.Path()));
    {
      StartedProgram applying(Installed(), L"");
      DWORD code = 12345;
      ASSERT_TRUE(applying.WaitForExit(code)) << Log();
    }
    ASSERT_TRUE(WaitUntil([] { return LogHas("start: this build ends here on purpose"); })) << Log();
    ASSERT_TRUE(WaitUntilNoProcessNamed(L"qe.exe"));
    ASSERT_EQ(VersionOf(Installed()), kFailing);
    ASSERT_EQ(VersionOf(Previous()), kNow);
  }

  TestBrowserRegistration m_browser;
  TempFolder m_downloads;
  TempFolder m_published;  // a site the tests stage from by hand
  std::wstring m_site;
};
}  // namespace

TEST_F(UpdateRoad, AStagedUpdateRunsAtTheNextStartTheOldOneIsKeptTheUninstallerLeavesNothing) {
  ASSERT_TRUE(Publish(L"qe_next.exe", kNext, m_site));
  {
    StartedProgram client(Installed(), L"");
    ASSERT_TRUE(client.Started());
    HWND main = WaitForInstalledClient();
    ASSERT_NE(main, nullptr) << Log();
    // The game is open while the update arrives.
    HWND access = WaitForLoadedPage(ProcessOf(main), L"/game/s/wdAccess/");
    ASSERT_NE(access, nullptr);
    ASSERT_TRUE(ClickInPage(access, L"enter-2"));
    HWND game = WaitForVisibleTopLevel(ProcessOf(main), kTitle, main);
    ASSERT_NE(game, nullptr) << "no game window";
    ASSERT_TRUE(WaitUntil(&AllStaged, kStagingMs)) << "nothing staged\n" << Log();

    // Staged, not applied: the running client and its files stay as they are.
    EXPECT_TRUE(IsWindowVisible(game));
    EXPECT_EQ(VersionOf(Installed()), kNow);
    EXPECT_FALSE(FileExists(Previous()));
    // A second start while it runs opens a second client of the running
    // version and changes nothing.
    StartedProgram second(Installed(), L"");
    ASSERT_TRUE(second.Started());
    EXPECT_NE(second.WaitForWindow(kTitle), nullptr) << "the second start opened no client\n" << Log();
    EXPECT_EQ(VersionOf(Installed()), kNow);
    EXPECT_TRUE(AllStaged());
    EXPECT_FALSE(LogHas("update: applied")) << Log();
    EXPECT_TRUE(IsWindowVisible(game));
    ExitRunningClients();
  }

  // The next start applies it, starts the new version and ends.
  const int before = LogLength();
  {
    StartedProgram applying(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(applying.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  HWND main = WaitForInstalledClient();
  ASSERT_NE(main, nullptr) << "the new version shows no main window\n" << Log();
  EXPECT_EQ(VersionOf(Installed()), kNext);
  EXPECT_EQ(VersionOf(Previous()), kNow);
  EXPECT_TRUE(NoneStaged());
  EXPECT_TRUE(LogHas("update: applied " + kNext, before)) << Log();
  EXPECT_TRUE(LogHas("start: version " + kNext, before)) << Log();
  EXPECT_TRUE(WaitUntil([&] { return LogHas("update: " + kNext + " is up", before); })) << Log();
  EXPECT_FALSE(FileExists(Staged(L"applied")));
  // The operator hears of it from the new version's first check.
  EXPECT_EQ(ReportOfRunning(kNext), Utf8ToWide("running=" + kNext + "&outcome=applied&release=" + kNext)) << Log();
  ExitRunningClients();

  // The uninstaller takes the updater's files with the rest.
  const ProgramRun uninstall = RunProgram(InstallFolder() + L"unists.exe", L"/S");
  EXPECT_TRUE(uninstall.finished);
  EXPECT_TRUE(WaitUntil([] { return !FolderExists(InstallFolder()); }, 30000)) << "the install folder stays";
}

TEST_F(UpdateRoad, AVersionThatNeverComesUpIsRolledBackAndNotStagedAgain) {
  ASSERT_TRUE(Publish(L"qe_failing.exe", kFailing, m_site));
  StartAndLetItStage();
  if (HasFatalFailure()) return;

  // Applied; the new version faults before its first frame.
  {
    StartedProgram applying(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(applying.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  ASSERT_TRUE(WaitUntil([] { return LogHas("start: this build ends here on purpose"); })) << Log();
  ASSERT_TRUE(WaitUntilNoProcessNamed(L"qe.exe"));
  EXPECT_EQ(VersionOf(Installed()), kFailing);
  EXPECT_EQ(VersionOf(Previous()), kNow);
  // Its dump says which build crashed, and in an update's first start:
  // the report a later start sends names that build, not the one restored.
  const std::wstring logs = InstallFolder() + L"logs\\";
  const CrashFacts crashed = ReadCrashFacts(ReadFileBytes(logs + NewestCrashDump(logs)));
  EXPECT_TRUE(crashed.found) << "no dump, or one without the run's facts";
  EXPECT_EQ(crashed.version, kFailing);
  EXPECT_TRUE(crashed.firstStartAfterUpdate);

  // The start after rolls it back and the old version comes up.
  PortalReset();
  const int before = LogLength();
  {
    StartedProgram rollingBack(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(rollingBack.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  HWND main = WaitForInstalledClient();
  ASSERT_NE(main, nullptr) << "the old version shows no main window\n" << Log();
  EXPECT_EQ(VersionOf(Installed()), kNow);
  EXPECT_FALSE(FileExists(Previous()));
  EXPECT_TRUE(LogHas("update: rolled back " + kFailing + " to " + kNow, before)) << Log();
  EXPECT_EQ(IniValue(InstallFolder() + L"static.ini", L"qe", L"UpdateFailed"), Utf8ToWide(kFailing));

  // Its check tells the operator and finds the failed version offered still and stages nothing.
  EXPECT_EQ(ReportOfRunning(kNow), Utf8ToWide("running=" + kNow + "&outcome=rolled-back-crash&release=" + kFailing))
      << Log();
  ASSERT_TRUE(WaitUntil([] { return !PortalRequestsStartingWith(L"/update/manifest.sig").empty(); }, kStagingMs))
      << "the restored version never checked\n" << Log();
  Sleep(3000);
  EXPECT_TRUE(PortalRequestsStartingWith(L"/update/qe").empty()) << Log();
  EXPECT_TRUE(NoneStaged());
  ExitRunningClients();

  // Nor at the next start; by then the failed build's file is gone too.
  const int last = LogLength();
  StartedProgram hidden(Installed(), L"-hh");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("start: main window drawn, hidden", last); })) << Log();
  EXPECT_FALSE(FileExists(Staged(L"failed.exe")));
  EXPECT_EQ(VersionOf(Installed()), kNow);
  EXPECT_FALSE(LogHas("update: applied", last)) << Log();
}

TEST_F(UpdateRoad, AVersionThatHangsBeforeItsFirstFrameIsRolledBackByItsWatchdog) {
  ASSERT_TRUE(Publish(L"qe_hanging.exe", kHanging, m_site));
  StartAndLetItStage();
  if (HasFatalFailure()) return;

  // Applied; the new version hangs holding its install, and nobody starts
  // the client again: the watchdog alone brings the old version back.
  PortalReset();
  const int before = LogLength();
  {
    StartedProgram applying(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(applying.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  ASSERT_TRUE(WaitUntil([&] { return LogHas("start: this build hangs here on purpose", before); })) << Log();
  HWND main = WaitForInstalledClient(60000);
  ASSERT_NE(main, nullptr) << "the old version was not brought back\n" << Log();
  const int hung = FindEvent(LogEvents(Log()), "update: " + kHanging + " showed no first frame", before);
  ASSERT_GE(hung, 0) << Log();
  // Each step, in order, then the old version's own start.
  int at = hung;
  for (const std::string& step :
       {"update: rolling back " + kHanging, "update: qe.exe of " + kHanging + " moved aside",
        "update: removed the apply record of " + kHanging, "update: rolled back " + kHanging + " to " + kNow,
        std::string("update: starting the restored qe.exe"), "start: version " + kNow}) {
    const int found = FindEvent(LogEvents(Log()), step, at);
    EXPECT_GT(found, at) << step << "\n" << Log();
    if (found > at) at = found;
  }
  EXPECT_EQ(VersionOf(Installed()), kNow);
  EXPECT_FALSE(FileExists(Previous()));
  EXPECT_FALSE(FileExists(Staged(L"applied")));
  EXPECT_EQ(IniValue(InstallFolder() + L"static.ini", L"qe", L"UpdateFailed"), Utf8ToWide(kHanging));

  // The restored version's check tells the operator and finds the hung version offered still and stages nothing.
  EXPECT_EQ(ReportOfRunning(kNow), Utf8ToWide("running=" + kNow + "&outcome=rolled-back-hang&release=" + kHanging))
      << Log();
  ASSERT_TRUE(WaitUntil([] { return !PortalRequestsStartingWith(L"/update/manifest.sig").empty(); }, kStagingMs))
      << "the restored version never checked\n" << Log();
  Sleep(3000);
  EXPECT_TRUE(PortalRequestsStartingWith(L"/update/qe").empty()) << Log();
  EXPECT_TRUE(NoneStaged());
  ExitRunningClients();

  // The hung process has ended: its file goes at the next start.
  const int last = LogLength();
  StartedProgram hidden(Installed(), L"-hh");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("start: main window drawn, hidden", last); })) << Log();
  EXPECT_FALSE(FileExists(Staged(L"failed.exe")));
  EXPECT_EQ(VersionOf(Installed()), kNow);
  EXPECT_FALSE(LogHas("update: applied", last)) << Log();
}

// A second click on the shortcut while the first start applies an update:
// whatever the timing, the second start never removes the new version's
// record, so a version that faults at start is still rolled back.
TEST_F(UpdateRoad, TwoQuickStartsNeverLoseTheRollback) {
  ASSERT_TRUE(Publish(L"qe_failing.exe", kFailing, m_published.Path()));
  const std::wstring settings = InstallFolder() + L"static.ini";
  for (DWORD delayMs : {0, 50, 100, 150, 200, 300}) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string what = "delay " + std::to_string(delayMs) + " ms, attempt " + std::to_string(attempt + 1);
      // As installed: the old version, nothing failed, the failing one staged.
      ExitRunningClients();
      ASSERT_EQ(VersionOf(Installed()), kNow) << what;
      WritePrivateProfileStringW(L"qe", L"UpdateFailed", nullptr, settings.c_str());
      ASSERT_TRUE(WaitUntil([] { return RemovePath(Staged(L"failed.exe")) || !FileExists(Staged(L"failed.exe")); }))
          << what;
      ASSERT_TRUE(StageFrom(m_published.Path())) << what;
      const int before = LogLength();

      std::vector<std::unique_ptr<StartedProgram>> starts;
      starts.push_back(std::make_unique<StartedProgram>(Installed(), L""));
      Sleep(delayMs);
      starts.push_back(std::make_unique<StartedProgram>(Installed(), L""));
      ASSERT_TRUE(Settled()) << what << "\n" << Log();
      // Within two further starts the old version runs again.
      for (int further = 0; further < 2 && !WaitForInstalledClient(0); ++further) {
        starts.push_back(std::make_unique<StartedProgram>(Installed(), L""));
        WaitUntil([] { return WaitForInstalledClient(0) != nullptr; }, 20000);
        ASSERT_TRUE(Settled()) << what << "\n" << Log();
      }
      EXPECT_NE(WaitForInstalledClient(0), nullptr) << what << ": the old version does not run\n" << Log();
      EXPECT_EQ(VersionOf(Installed()), kNow) << what;
      EXPECT_EQ(IniValue(settings, L"qe", L"UpdateFailed"), Utf8ToWide(kFailing)) << what;
      EXPECT_TRUE(LogHas("update: rolled back " + kFailing + " to " + kNow, before)) << what << "\n" << Log();
      if (HasFailure()) return;
    }
  }
}

// A scanner holds the failed version's file at the start that would roll it
// back: the previous version runs from qe.old.exe this session, and the
// next start, with the file free, completes the rollback.
TEST_F(UpdateRoad, ARollBackThatCannotMoveItsFilesRunsThePreviousVersionAndCompletesLater) {
  ApplyTheFailingVersion();
  if (HasFatalFailure()) return;
  const std::wstring settings = InstallFolder() + L"static.ini";

  HeldOpen scanner(Installed());
  ASSERT_TRUE(scanner.Held());
  int before = LogLength();
  {
    StartedProgram rollingBack(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(rollingBack.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  HWND previous = WaitForClientFrom(Previous(), 30000);
  ASSERT_NE(previous, nullptr) << "the previous version does not run\n" << Log();
  EXPECT_TRUE(LogHas("update: " + kFailing + " could not be rolled back now", before)) << Log();
  EXPECT_TRUE(LogHas("start: version " + kNow, before)) << Log();
  EXPECT_EQ(VersionOf(Installed()), kFailing);
  EXPECT_EQ(VersionOf(Previous()), kNow);
  EXPECT_TRUE(FileExists(Staged(L"applied")));
  EXPECT_EQ(IniValue(settings, L"qe", L"UpdateFailed"), Utf8ToWide(kFailing));
  ExitRunningClients();

  scanner.Release();
  before = LogLength();
  {
    StartedProgram rollingBack(Installed(), L"");
    DWORD code = 12345;
    ASSERT_TRUE(rollingBack.WaitForExit(code)) << Log();
    EXPECT_EQ(code, 0u);
  }
  ASSERT_NE(WaitForInstalledClient(), nullptr) << "the restored version does not run\n" << Log();
  EXPECT_TRUE(LogHas("update: rolled back " + kFailing + " to " + kNow, before)) << Log();
  EXPECT_EQ(VersionOf(Installed()), kNow);
  EXPECT_FALSE(FileExists(Previous()));
  EXPECT_FALSE(FileExists(Staged(L"applied")));
}

// qe.old.exe is gone when the failed version is found: the player is told
// once per start, in a message box, and the failed version is not started
// to fault again.
TEST_F(UpdateRoad, WithNothingToGoBackToThePlayerIsToldInsteadOfAFaultAtEachStart) {
  ApplyTheFailingVersion();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(DeleteFileW(Previous().c_str()));

  for (int start = 0; start < 2; ++start) {
    const int before = LogLength();
    StartedProgram told(Installed(), L"");
    ASSERT_TRUE(told.Started());
    MessageBoxAnswerer answerer(IDOK, told.Id());
    DWORD code = 12345;
    ASSERT_TRUE(told.WaitForExit(code, 60000)) << Log();
    EXPECT_EQ(code, 0u);
    const std::vector<MessageBoxAnswerer::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u) << "start " << start << "\n" << Log();
    EXPECT_EQ(boxes[0].caption, L"Sablor");
    EXPECT_NE(boxes[0].text.find(L"重新下载安装"), std::wstring::npos) << WideToUtf8(boxes[0].text);
    EXPECT_TRUE(LogHas("update: the player was told to install the client again", before)) << Log();
    EXPECT_FALSE(LogHas("start: this build ends here on purpose", before)) << Log();
    EXPECT_EQ(IniValue(InstallFolder() + L"static.ini", L"qe", L"UpdateFailed"), Utf8ToWide(kFailing));
    EXPECT_EQ(VersionOf(Installed()), kFailing);
  }
}
