// The uninstaller an install leaves behind, run as a player or a script
// runs it, checked from outside: files, folders, shortcuts, registry,
// processes and message boxes.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>
#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClientRun.h"
#include "EngineVersion.h"
#include "FolderLink.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
constexpr DWORD kClosedByRequest = 7;  // what the recorder returns when its window is asked to close
constexpr wchar_t kProductKey[] = L"Software\\velgame\\qe";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring VendorFolder() { return RoamingAppData() + L"\\velgame"; }
std::wstring Uninstaller() { return InstallFolder() + L"unists.exe"; }
std::wstring MenuLink() { return StartMenuLinkFolder() + L"Sablor.lnk"; }
std::wstring UninstallLink() { return StartMenuLinkFolder() + L"卸载Sablor.lnk"; }
std::wstring DesktopLink() { return DesktopFolder() + L"Sablor.lnk"; }

// Polls the condition every 50 ms until it holds or the time has passed. The condition is checked
// before the clock, so even a zero timeout tests it at least once. Returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

// Copies of the uninstaller in %TEMP%: running ones and files.
int FinisherTraces() {
  int traces = 0;
  // Counts running processes whose image name starts with "qe-unists-". If the snapshot cannot be
  // taken, only the files below are counted.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry{sizeof(entry)};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      // Compares only the first 10 characters, which is the prefix's full length, and ignores
      // case, so any suffix after the dash matches.
      if (_wcsnicmp(entry.szExeFile, L"qe-unists-", 10) == 0) ++traces;
    }
    CloseHandle(snapshot);
  }
  // GetTempPathW returns the folder with a trailing backslash, so the pattern is appended
  // directly. Each file or folder matching "qe-unists-*" adds one trace.
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((std::wstring(temp) + L"qe-unists-*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do ++traces;
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return traces;
}

// The names directly inside `folder`, without "." and "..". `folder` must end in a backslash
// because "*" is appended to it directly. A missing folder gives an empty list.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// A program started and not waited for; ended if the test leaves it running.
class Started {
 public:
  Started(const std::wstring& exe, const std::wstring& arguments) {
    // The executable is quoted so a path with spaces stays one argument. Arguments follow after
    // one space only when there are any.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // The working folder is the executable's own folder, up to and including its last backslash.
    const std::wstring folder = exe.substr(0, exe.rfind(L'\\') + 1);
    STARTUPINFOW startup{sizeof(startup)};
    // The handles are not inherited, and the process is not waited for here. Both handles stay in
    // m_info until the destructor runs.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &m_info)) {
      // On failure m_info is zeroed, so Ok() is false and the destructor skips every handle.
      m_info = {};
    }
  }
  ~Started() {
    if (!m_info.hProcess) return;
    // A program still running when the test leaves is ended with code 99. The wait that follows
    // gives it up to 10 seconds to go before the handles close.
    if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
    WaitForSingleObject(m_info.hProcess, 10000);
    CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // True when CreateProcessW succeeded, even if the process has ended since.
  bool Ok() const { return m_info.hProcess != nullptr; }
  HANDLE Process() const { return m_info.hProcess; }
  DWORD Id() const { return m_info.dwProcessId; }
  bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code once it has ended within the time; STILL_ACTIVE otherwise.
  DWORD ExitCode(DWORD timeoutMs = 60000) const {
    DWORD code = STILL_ACTIVE;
    // A timeout of 0 only looks at the current state. The tests use this after RunUninstaller has
    // already waited.
    if (m_info.hProcess && WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(m_info.hProcess, &code);
    }
    return code;
  }

 private:
  PROCESS_INFORMATION m_info{};
};

// A message box of process `processId`: its window, caption and text.
struct Box {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
};

// Called for each child of a dialog. It appends the text of every "Static" control to the
// std::wstring that `param` points to, in enumeration order, so a box's text is the concatenation
// of all its static controls.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (_wcsicmp(className, L"Static") == 0) {
    wchar_t text[1024] = {};
    GetWindowTextW(child, text, 1024);
    *reinterpret_cast<std::wstring*>(param) += text;
  }
  return TRUE;
}

// Carries the process to look for into FindBoxOf and the box it found back out of EnumWindows.
struct BoxSearch {
  DWORD processId;
  Box found;
};

BOOL CALLBACK FindBoxOf(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  // Skips windows of other processes, windows not of the standard dialog class "#32770" and hidden
  // ones.
  if (owner != search->processId || std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  search->found.window = window;
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  search->found.caption = caption;
  EnumChildWindows(window, CollectStaticText, reinterpret_cast<LPARAM>(&search->found.text));
  // Returning FALSE stops EnumWindows at the first matching dialog, so only one box per pass is
  // read.
  return FALSE;
}

// Waits for a box of the process showing `text`; the last box seen otherwise.
Box WaitForBox(DWORD processId, const std::wstring& text) {
  Box seen;
  // Each pass starts a fresh search, so `seen` is the box found on the latest pass. The wait gives
  // up after WaitUntil's default 30 seconds.
  WaitUntil([&] {
    BoxSearch search{processId, {}};
    EnumWindows(FindBoxOf, reinterpret_cast<LPARAM>(&search));
    seen = search.found;
    // Both a window and an exact text match are needed. A box with different text keeps the wait
    // going, and it is returned only if the time runs out.
    return seen.window && seen.text == text;
  });
  return seen;
}

// Posts the same WM_COMMAND a click on the button sends, with the button's own handle as lParam.
// Posting does not block while the box runs its modal loop.
void Press(const Box& box, int button) {
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
}

// Escapes "&", "<" and ">" byte by byte after converting to UTF-8. Multi-byte UTF-8 sequences
// never contain these ASCII bytes, so other characters pass through as they are.
std::string XmlText(const std::wstring& text) {
  std::string escaped;
  for (char c : WideToUtf8(text)) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return escaped;
}

// Replaces the install's Unist.xml with a list of Name/Type nodes under a "unist" root, in the
// order given.
bool WriteList(const std::vector<std::pair<std::wstring, int>>& items) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<unist>";
  for (const auto& [name, type] : items) {
    xml += "<Node><Name>" + XmlText(name) + "</Name><Type>" + std::to_string(type) + "</Type></Node>";
  }
  xml += "</unist>\r\n";
  return WriteFileBytes(InstallFolder() + L"unist\\Unist.xml", xml);
}

// Creates `key` under HKEY_CURRENT_USER and gives it one value, so the key is not empty.
void CreateKey(const std::wstring& key) {
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr) ==
      ERROR_SUCCESS) {
    // 4 bytes are the wide "x" plus its terminating null.
    RegSetValueExW(created, L"left", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(created);
  }
}

// Runs the installed uninstaller as "/finish <handle> /S", the handle being
// `process` inherited (or 0); its exit code.
DWORD RunFinishWith(HANDLE process) {
  // The handle is duplicated as inheritable, with only the rights to wait on it and query it. The
  // child therefore gets the same handle value, which is passed in decimal on its command line.
  HANDLE inherited = nullptr;
  if (process && !DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &inherited,
                                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    // A failed duplication returns STILL_ACTIVE, which the callers' comparison with 2 reports as a
    // failure.
    return STILL_ACTIVE;
  }
  const std::wstring exe = InstallFolder() + L"unists.exe";
  // A null `process` leaves `inherited` null, so the command line reads "/finish 0 /S".
  std::wstring commandLine =
      L"\"" + exe + L"\" /finish " + std::to_wstring(reinterpret_cast<std::uintptr_t>(inherited)) + L" /S";
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION started{};
  DWORD code = STILL_ACTIVE;
  // Handle inheritance is on (TRUE) so the duplicated handle reaches the uninstaller.
  if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &started)) {
    // The exit code stays STILL_ACTIVE when the uninstaller does not end within 30 seconds or
    // could not be started.
    if (WaitForSingleObject(started.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  if (inherited) CloseHandle(inherited);
  return code;
}

class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override {
    CleanProfile();
    // The installer is started from a temporary downloads folder under the name "12345_678.exe".
    downloaded = downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    InstallAgain();
  }
  void TearDown() override {
    // Waits for any copy in %TEMP% to end before cleaning, so a finisher still at work does not
    // overlap the next test's install.
    WaitUntil([] { return FinisherTraces() == 0; });
    CleanProfile();
  }

  void CleanProfile() {
    // Removes the link first, so a link left by a failed hostile-list test is gone before the
    // install folder is removed.
    RemoveFolderLink(InstallFolder() + L"junc");
    RemoveInstall();
    RemovePath(VendorFolder());
    RemovePath(LegacyProgramsFolder());
    RemovePath(ProgramsFolder() + L"\\Other");
    RemovePath(DesktopFolder() + L"Other.lnk");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\velgame");
  }

  void InstallAgain() {
    // "/s" installs without questions. Each ASSERT below stops the test if the install left out
    // its uninstaller, its start menu link or its uninstall entry.
    const ProgramRun run = RunProgram(downloaded, L"/s");
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(FileExists(Uninstaller()));
    ASSERT_TRUE(FileExists(MenuLink()));
    ASSERT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey));
  }

  // Runs the installed uninstaller and waits for it and for its copy in %TEMP%.
  DWORD RunUninstaller(const std::wstring& arguments) {
    // EXPECT rather than ASSERT, so checks of what was removed still run after a timeout.
    const ProgramRun run = RunProgram(Uninstaller(), arguments);
    EXPECT_TRUE(run.finished);
    // The uninstaller's own process can end before its copy in %TEMP% has finished. The checks
    // need both to be done.
    EXPECT_TRUE(WaitForFinisher());
    return run.exitCode;
  }
  static bool WaitForFinisher() { return WaitUntil([] { return FinisherTraces() == 0; }); }

  static void ExpectInstallGone() {
    std::string left;
    // The names still in the install folder are collected only to make a failure message readable.
    for (const std::wstring& name : FolderEntries(InstallFolder())) left.append(" ").append(WideToUtf8(name));
    EXPECT_FALSE(Exists(InstallFolder())) << "left in the install folder:" << left;
    EXPECT_FALSE(Exists(StartMenuProductFolder()));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_EQ(FinisherTraces(), 0);
  }
  static void ExpectNoTraceOfTheInstall() {
    ExpectInstallGone();
    EXPECT_FALSE(Exists(VendorFolder()));
    EXPECT_FALSE(Exists(LegacyProgramsFolder()));
    // Removing the product's folders must stop short of their parent.
    EXPECT_TRUE(Exists(ProgramsFolder())) << "the system's programs folder went";
  }
  // Checks each file, link and entry the install made, as a run that declined or refused must
  // leave them.
  static void ExpectInstallIntact() {
    EXPECT_TRUE(FileExists(InstallFolder() + L"qe.exe"));
    EXPECT_TRUE(FileExists(InstallFolder() + L"static.ini"));
    EXPECT_TRUE(FileExists(Uninstaller()));
    EXPECT_TRUE(FileExists(InstallFolder() + L"unist\\Unist.xml"));
    EXPECT_TRUE(FileExists(MenuLink()));
    EXPECT_TRUE(FileExists(UninstallLink()));
    EXPECT_TRUE(FileExists(DesktopLink()));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey));
  }

  TempFolder downloads;
  std::wstring downloaded;
};
}  // namespace

TEST_F(Uninstall, SilentRunRemovesEveryTraceOfTheInstall) {
  // The log from the install run must exist, so that its removal below shows the log folder is
  // removed too.
  ASSERT_TRUE(FileExists(InstallFolder() + L"logs\\qe.log")) << "the installing run wrote no log";
  // The product's key must go, while the sibling key under the same vendor key must stay.
  CreateKey(kProductKey);
  CreateKey(L"Software\\velgame\\other");
  EXPECT_EQ(RunUninstaller(L"/S"), 0u);
  ExpectNoTraceOfTheInstall();
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\velgame\\other"));
}

TEST_F(Uninstall, WhatOthersKeepBesideTheInstallStays) {
  // Files of another product beside the install: in the vendor folder, the programs folder and on
  // the desktop.
  CreateDirectoryW((VendorFolder() + L"\\other").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(VendorFolder() + L"\\other\\keep.txt", "other game"));
  CreateDirectoryW((ProgramsFolder() + L"\\Other").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(ProgramsFolder() + L"\\Other\\Other.lnk", "other link"));
  ASSERT_TRUE(WriteFileBytes(DesktopFolder() + L"Other.lnk", "desktop link"));

  // "/silent" is checked as a second spelling of the silent switch, next to "/S" in the other
  // tests.
  EXPECT_EQ(RunUninstaller(L"/silent"), 0u);
  ExpectInstallGone();
  EXPECT_EQ(ReadFileBytes(VendorFolder() + L"\\other\\keep.txt"), "other game");
  EXPECT_EQ(ReadFileBytes(ProgramsFolder() + L"\\Other\\Other.lnk"), "other link");
  EXPECT_EQ(ReadFileBytes(DesktopFolder() + L"Other.lnk"), "desktop link");
}

// An earlier install made its folder as "<start menu>\\程序\\Sablor"; a
// reinstall lists the programs folder's instead. Both go; "程序" only
// while nothing else is in it.
TEST_F(Uninstall, TheFolderOfAnEarlierInstallInTheStartMenuGoesToo) {
  // Runs the case twice: once with the legacy folder holding only this product, once with another
  // product's folder beside it.
  for (bool otherThere : {false, true}) {
    SCOPED_TRACE(otherThere ? "something else in it" : "nothing else in it");
    const std::wstring legacy = LegacyProgramsFolder();
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, (legacy + L"\\Sablor\\Sablor").c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteFileBytes(legacy + L"\\Sablor\\Sablor\\Sablor.lnk", "old link"));
    if (otherThere) {
      CreateDirectoryW((legacy + L"\\Other").c_str(), nullptr);
      ASSERT_TRUE(WriteFileBytes(legacy + L"\\Other\\Other.lnk", "other link"));
    }
    EXPECT_EQ(RunUninstaller(L"/S"), 0u);
    ExpectInstallGone();
    EXPECT_FALSE(Exists(legacy + L"\\Sablor"));
    EXPECT_EQ(Exists(legacy), otherThere);
    if (otherThere) {
      EXPECT_EQ(ReadFileBytes(legacy + L"\\Other\\Other.lnk"), "other link");
    }
    EXPECT_TRUE(Exists(ProgramsFolder()));
    // Cleans and installs again, so the next pass and TearDown start from a fresh install.
    CleanProfile();
    InstallAgain();
  }
}

// What the updater leaves: the version an update replaced, a staged update,
// the apply record and a version that failed to start; and the lock file a
// client that was ended by force leaves.
TEST_F(Uninstall, TheUpdatersFilesGoWithTheInstall) {
  // A previous version, a lock file and a staged update folder are planted as the updater would
  // leave them. All of it must go with the install.
  ASSERT_TRUE(CopyFileW((InstallFolder() + L"qe.exe").c_str(), (InstallFolder() + L"qe.old.exe").c_str(), FALSE));
  ASSERT_TRUE(WriteFileBytes(InstallFolder() + L"qe.lock", ""));
  ASSERT_TRUE(CreateDirectoryW((InstallFolder() + L"update").c_str(), nullptr));
  for (const wchar_t* name : {L"manifest", L"manifest.sig", L"qe.exe", L"qe.exe.part", L"applied", L"failed.exe"}) {
    ASSERT_TRUE(WriteFileBytes(InstallFolder() + L"update\\" + name, "left by the updater"));
  }
  EXPECT_EQ(RunUninstaller(L"/S"), 0u);
  ExpectNoTraceOfTheInstall();
}

TEST_F(Uninstall, RunningClientIsAskedToCloseFirst) {
  const std::wstring client = InstallFolder() + L"qe.exe";
  // The install's client is replaced by the recorder program, so its behaviour when asked to close
  // is known.
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"launch_recorder.exe").c_str(), client.c_str(), FALSE));
  Started running(client, L"linger-window");
  ASSERT_TRUE(running.Ok());
  // The uninstaller may only be run once the recorder's window exists, or there is nothing to ask
  // to close.
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"QeTestRecorderWindow", nullptr) != nullptr; }));

  EXPECT_EQ(RunUninstaller(L"/S"), 0u);
  // 7 shows the recorder ended because its window was asked to close, not by force.
  EXPECT_EQ(running.ExitCode(0), kClosedByRequest);
  ExpectNoTraceOfTheInstall();
}

TEST_F(Uninstall, ClientThatWillNotCloseIsEndedOthersOfTheSameNameRun) {
  const std::wstring recorder = ProgramFolder() + L"launch_recorder.exe";
  const std::wstring client = InstallFolder() + L"qe.exe";
  ASSERT_TRUE(CopyFileW(recorder.c_str(), client.c_str(), FALSE));
  TempFolder elsewhere;
  const std::wstring stranger = elsewhere / L"qe.exe";
  ASSERT_TRUE(CopyFileW(recorder.c_str(), stranger.c_str(), FALSE));
  // Manual-reset, named event, created unsignalled before either recorder starts. It releases the
  // recorder outside the install at the end.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"QeTestRecorderRelease");
  {
    Started stubborn(client, L"linger");
    Started other(stranger, L"linger");
    ASSERT_TRUE(stubborn.Ok() && other.Ok());

    EXPECT_EQ(RunUninstaller(L"/S"), 0u);
    // The "linger" recorder has no window to ask, so it must have been ended: it is no longer
    // running, and its code is not 0.
    const DWORD code = stubborn.ExitCode(0);
    EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_NE(code, 0u);  // it did not end by itself
    // The same image name in another folder must not be touched.
    EXPECT_TRUE(other.Running());
    ExpectNoTraceOfTheInstall();
    // Signalling the event lets the other recorder end by itself with code 0. The inner block
    // makes both Started objects end before the event handle is closed.
    SetEvent(release);
    EXPECT_EQ(other.ExitCode(), 0u);
  }
  CloseHandle(release);
}

TEST_F(Uninstall, HostileListLeavesEverythingOutsideTheInstallAlone) {
  // Decoys outside the install: a folder with a subfolder, a file, and a junction inside the
  // install pointing at the folder.
  TempFolder decoys;
  const std::wstring decoyFolder = decoys / L"folder";
  CreateDirectoryW(decoyFolder.c_str(), nullptr);
  CreateDirectoryW((decoyFolder + L"\\sub").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(decoyFolder + L"\\decoy.txt", "decoy"));
  ASSERT_TRUE(WriteFileBytes(decoyFolder + L"\\sub\\inner.txt", "inner"));
  const std::wstring decoyFile = decoys / L"decoy.dat";
  ASSERT_TRUE(WriteFileBytes(decoyFile, "data"));
  // Reading through the junction first proves it really leads into the decoy folder.
  const std::wstring junction = InstallFolder() + L"junc";
  ASSERT_TRUE(CreateFolderLink(junction, decoyFolder));
  ASSERT_EQ(ReadFileBytes(junction + L"\\decoy.txt"), "decoy");

  const std::wstring install = InstallFolder();
  // The list repeats the install's own items, then adds planted entries: absolute paths outside,
  // paths through the junction, parent steps and an extended-length prefix. The traversal entry
  // drops the first three characters of the decoy path, a drive prefix such as "C:\", and climbs
  // three levels from the install folder. The type 42 entry is outside the known types.
  ASSERT_TRUE(WriteList({
      {MenuLink(), 3},
      {DesktopLink(), 3},
      {UninstallLink(), 3},
      {L"qe", 9},
      {install + L"qe.exe", 3},
      {install + L"static.ini", 3},
      {install + L"unist", 4},
      {L"Sablor", 5},
      {L"qe", 7},
      {L"12345", 8},
      {L"qe", 10},
      // Planted:
      {decoyFile, 3},
      {decoyFolder, 4},
      {junction, 4},
      {junction + L"\\decoy.txt", 3},
      {junction + L"\\sub", 4},
      {install + L"..\\..\\..\\" + decoyFolder.substr(3), 4},
      {install + L"..\\..", 4},
      {L"\\\\?\\" + decoyFile, 3},
      {decoyFolder, 7},
      {L"..\\..\\Run", 9},
      {L"Software\\Microsoft", 10},
      {decoyFile, 42},
  }));

  // Exit code 3, the same code that the damaged-list and foreign-entry tests expect.
  EXPECT_EQ(RunUninstaller(L"/S"), 3u);

  EXPECT_EQ(ReadFileBytes(decoyFile), "data");
  EXPECT_EQ(ReadFileBytes(decoyFolder + L"\\decoy.txt"), "decoy");
  EXPECT_EQ(ReadFileBytes(decoyFolder + L"\\sub\\inner.txt"), "inner");
  // The roaming AppData folder must survive entries that would climb out of the install.
  EXPECT_TRUE(Exists(RoamingAppData()));

  EXPECT_FALSE(Exists(MenuLink()));
  EXPECT_FALSE(Exists(UninstallLink()));
  EXPECT_FALSE(Exists(StartMenuProductFolder()));
  EXPECT_FALSE(Exists(DesktopLink()));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey));
  // Despite the planted entries, every listed item of the install is gone.
  for (const wchar_t* name : {L"qe.exe", L"static.ini", L"unists.exe", L"unist"}) {
    EXPECT_FALSE(Exists(install + name)) << WideToUtf8(name);
  }
  // Where the system cannot remove a link without touching its target,
  // the link is all that is left of the install.
  for (const std::wstring& left : FolderEntries(install)) EXPECT_EQ(left, L"junc");
  EXPECT_EQ(FinisherTraces(), 0);
  EXPECT_TRUE(RemoveFolderLink(junction));  // before the decoys go
}

TEST_F(Uninstall, DamagedListStillRemovesTheInstallAndSaysSo) {
  // Three unusable lists: empty, not XML behind a UTF-8 byte order mark, and XML whose root is not
  // "unist".
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"not XML", "\xEF\xBB\xBFnot a list"},
      {"other root", "<?xml version=\"1.0\"?><list><Node><Name>qe</Name><Type>7</Type></Node></list>"},
  };
  bool first = true;
  for (const auto& [what, content] : damaged) {
    // Each pass after the first needs a fresh install, because the previous pass removed it.
    if (!first) InstallAgain();
    first = false;
    ASSERT_TRUE(WriteFileBytes(InstallFolder() + L"unist\\Unist.xml", content));
    // The install still goes completely, while the exit code 3 tells that the list was unusable.
    EXPECT_EQ(RunUninstaller(L"/S"), 3u) << what;
    ExpectNoTraceOfTheInstall();
  }
}

TEST_F(Uninstall, CopyOutsideTheInstallTouchesNothing) {
  TempFolder elsewhere;
  // A copy of the uninstaller and its list in a folder that is not the install.
  ASSERT_TRUE(CopyFileW(Uninstaller().c_str(), (elsewhere / L"unists.exe").c_str(), FALSE));
  CreateDirectoryW((elsewhere / L"unist").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((InstallFolder() + L"unist\\Unist.xml").c_str(), (elsewhere / L"unist\\Unist.xml").c_str(),
                        FALSE));
  const ProgramRun run = RunProgram(elsewhere / L"unists.exe", L"/S");
  ASSERT_TRUE(run.finished);
  // Exit code 2, and the install is left whole.
  EXPECT_EQ(run.exitCode, 2u);
  ExpectInstallIntact();
  // No copy is made in %TEMP% when the uninstaller refuses.
  EXPECT_EQ(FinisherTraces(), 0);
}

TEST_F(Uninstall, AsksFirstAndTellsWhenDone) {
  {
    // With no arguments the uninstaller asks before it does anything.
    Started declined(Uninstaller(), L"");
    ASSERT_TRUE(declined.Ok());
    // The text compared is the concatenation of every static control in the box.
    const Box question = WaitForBox(declined.Id(), L"确定要卸载 Sablor 吗？");
    ASSERT_TRUE(question.window) << WideToUtf8(question.text);
    EXPECT_EQ(question.caption, L"卸载 Sablor");
    // Answering No must end the uninstaller with code 1. The inner block ends the Started object
    // before the install is checked.
    Press(question, IDNO);
    EXPECT_EQ(declined.ExitCode(), 1u);
  }
  ExpectInstallIntact();

  // A second run from the same intact install, this time answered Yes.
  Started accepted(Uninstaller(), L"");
  ASSERT_TRUE(accepted.Ok());
  const Box question = WaitForBox(accepted.Id(), L"确定要卸载 Sablor 吗？");
  ASSERT_TRUE(question.window);
  Press(question, IDYES);
  // The completion box appears only after the removal, and the process waits on it until OK is
  // pressed.
  const Box done = WaitForBox(accepted.Id(), L"Sablor 已成功卸载。");
  ASSERT_TRUE(done.window) << WideToUtf8(done.text);
  EXPECT_EQ(done.caption, L"卸载 Sablor");
  Press(done, IDOK);
  EXPECT_EQ(accepted.ExitCode(), 0u);
  // The copy in %TEMP% may still be at work after the visible process has ended.
  EXPECT_TRUE(WaitForFinisher());
  ExpectNoTraceOfTheInstall();
}

TEST_F(Uninstall, StartAtBootGoesOnlyWhenItStartsThisInstall) {
  // A startup value that runs this install's client is removed. The same value naming a client in
  // another folder stays.
  const std::pair<std::wstring, bool> cases[] = {
      {L"\"" + InstallFolder() + L"qe.exe\" -hh", true},
      {L"\"C:\\Games\\velgame\\qe\\qe.exe\" -hh", false},  // another install's
  };
  for (const auto& [command, removed] : cases) {
    // The first case's run removed the install, so later cases install again first.
    if (!FileExists(Uninstaller())) InstallAgain();
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    // The size in bytes includes the terminating null.
    RegSetValueExW(run, L"qe", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(run);

    EXPECT_EQ(RunUninstaller(L"/S"), 0u) << WideToUtf8(command);
    ExpectInstallGone();
    const RegistryValue left = ReadRegistryValue(HKEY_CURRENT_USER, kRunKey, L"qe");
    // The value must be gone in the first case and unchanged, text included, in the second.
    EXPECT_EQ(left.present, !removed) << WideToUtf8(command);
    if (left.present) {
      EXPECT_EQ(left.Text(), command);
    }
  }
}

TEST_F(Uninstall, FinishActsOnlyForThisInstallsRunningUninstaller) {
  // Another uninstaller, waiting at its question outside the install.
  TempFolder elsewhere;
  ASSERT_TRUE(CopyFileW(Uninstaller().c_str(), (elsewhere / L"unists.exe").c_str(), FALSE));
  // Started with no arguments, this copy waits at its question while the cases run.
  Started stranger(elsewhere / L"unists.exe", L"");
  ASSERT_TRUE(stranger.Ok());
  ASSERT_TRUE(stranger.Running());
  // This install's uninstaller, already ended.
  Started ended(Uninstaller(), L"/finish 0 /S");
  ASSERT_TRUE(ended.Ok());
  ASSERT_EQ(ended.ExitCode(), 2u);

  struct Case {
    const char* what;
    HANDLE process;
  };
  // Duplicating GetCurrentProcess() gives a real handle to this test process, a live process of
  // another image.
  const Case cases[] = {
      {"no handle", nullptr},
      {"a live process running another program", GetCurrentProcess()},
      {"a live uninstaller outside the install", stranger.Process()},
      {"this install's uninstaller, no longer running", ended.Process()},
  };
  for (const Case& c : cases) {
    // Every case must be refused with exit code 2 and leave the install intact.
    EXPECT_EQ(RunFinishWith(c.process), 2u) << c.what;
    ExpectInstallIntact();
  }
}

TEST_F(Uninstall, EntryOfAnotherInstallStays) {
  // The entry now starts someone else's uninstaller: it is theirs to remove.
  HKEY key = nullptr;
  // The entry's UninstallString is changed to an uninstaller in another folder.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const std::wstring other = L"\"C:\\Program Files\\Other\\unists.exe\"";
  RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                 static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  // Exit code 3. The entry and its value stay, while the install folder and its link go.
  EXPECT_EQ(RunUninstaller(L"/S"), 3u);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString").Text(), other);
  EXPECT_FALSE(Exists(InstallFolder()));
  EXPECT_FALSE(Exists(MenuLink()));
}

// The installed client sets the page engine up at its start: the newest
// document mode the machine's engine has (Wine's reports 11.0.9600, then
// the registry is made to report engine 10, then engine 8 with no
// svcVersion) and GPU rendering, for qe.exe. The uninstaller removes those
// values and nothing else under the feature-control key.
TEST_F(Uninstall, ThePageEngineValuesOfTheClientGoAndNoOthers) {
  const std::wstring client = InstallFolder() + L"qe.exe";
  const struct {
    std::optional<std::wstring> svcVersion, version;
    DWORD mode;
  } engines[] = {
      {std::nullopt, std::nullopt, 11001},  // the machine as it is
      {L"10.0.9200.16384", L"9.10.9200.16384", 10001},
      {std::nullopt, L"8.0.7601.17514", 8888},
  };
  for (const auto& engine : engines) {
    SCOPED_TRACE(engine.mode);
    // The override exists only for this pass of the loop, and is not made for the machine as it
    // is.
    std::optional<EngineVersionOverride> machine;
    if (engine.version) {
      machine.emplace(engine.svcVersion, engine.version);
      ASSERT_TRUE(machine->Applied());
    }
    // Deleting the GPU value first means its return proves this start wrote it.
    DeleteFeatureControlValue(L"FEATURE_GPU_RENDERING", L"qe.exe");
    {
      StartedProgram started(client, L"");
      ASSERT_TRUE(started.Started());
      // Both values must show up within 60 seconds. The failure message shows the emulation value
      // last read, with 0 when it is absent.
      EXPECT_TRUE(WaitUntil([&] {
        return FeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"qe.exe") == std::optional<DWORD>(engine.mode) &&
               FeatureControlValue(L"FEATURE_GPU_RENDERING", L"qe.exe") == std::optional<DWORD>(1);
      }, 60000)) << "emulation " << FeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"qe.exe").value_or(0);
      // Ends the clients before the StartedProgram object goes out of scope.
      ExitRunningClients();
    }
  }
  // Values the uninstaller must not touch: the same features for another program, and another
  // feature for qe.exe.
  ASSERT_TRUE(SetFeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"other.exe", 9999));
  ASSERT_TRUE(SetFeatureControlValue(L"FEATURE_GPU_RENDERING", L"other.exe", 1));
  ASSERT_TRUE(SetFeatureControlValue(L"FEATURE_MIME_HANDLING", L"qe.exe", 1));  // not one the client writes

  EXPECT_EQ(RunUninstaller(L"/S"), 0u);
  EXPECT_EQ(FeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"qe.exe"), std::nullopt);
  EXPECT_EQ(FeatureControlValue(L"FEATURE_GPU_RENDERING", L"qe.exe"), std::nullopt);
  EXPECT_EQ(FeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"other.exe"), std::optional<DWORD>(9999));
  EXPECT_EQ(FeatureControlValue(L"FEATURE_GPU_RENDERING", L"other.exe"), std::optional<DWORD>(1));
  EXPECT_EQ(FeatureControlValue(L"FEATURE_MIME_HANDLING", L"qe.exe"), std::optional<DWORD>(1));
  // Removes the test's own values, which the uninstaller rightly left behind.
  DeleteFeatureControlValue(L"FEATURE_BROWSER_EMULATION", L"other.exe");
  DeleteFeatureControlValue(L"FEATURE_GPU_RENDERING", L"other.exe");
  DeleteFeatureControlValue(L"FEATURE_MIME_HANDLING", L"qe.exe");
}
