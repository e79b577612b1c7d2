#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Running built programs as a player would, and looking at what they left.

struct ProgramRun {
  bool finished = false;  // ended within the time allowed
  DWORD exitCode = 0;
};

// Starts `exe` with the command tail `arguments` in `folder` (its own when
// empty) and waits for it.
ProgramRun RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs = 60000,
                      const std::wstring& folder = L"");

// A started program that the test watches; ended by force if still running
// when the object goes away.
class StartedProgram {
 public:
  // Runs in `folder`, or in the program's own when empty.
  StartedProgram(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder = L"");
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool Started() const { return m_info.hProcess != nullptr; }
  DWORD Id() const { return m_info.dwProcessId; }
  // Its top-level window with this title, once shown (or once made, with
  // `shownOnly` false); null on time-out.
  HWND WaitForWindow(const std::wstring& title, DWORD timeoutMs = 30000, bool shownOnly = true) const;
  // Its exit code once it ended; nothing on time-out.
  bool WaitForExit(DWORD& exitCode, DWORD timeoutMs = 30000) const;

 private:
  PROCESS_INFORMATION m_info{};
};

// Ends every running client as a player would, through its tray's Exit
// (so it saves its settings), and ends it by force if it does not go.
void ExitRunningClients(DWORD timeoutMs = 15000);

// Number of processes whose main executable is named `exeName` (any case).
int CountProcessesNamed(const std::wstring& exeName);
// Waits until no such process runs; false on time-out.
bool WaitUntilNoProcessNamed(const std::wstring& exeName, DWORD timeoutMs = 30000);

// Where an install puts things for the current user.
std::wstring RoamingAppData();
std::wstring InstallFolder();        // ...\velgame\qe\ (trailing backslash)
std::wstring ProgramsFolder();       // the start menu's programs folder (the known folder)
std::wstring StartMenuLinkFolder();  // <programs>\Sablor\Sablor\ (trailing backslash)
std::wstring StartMenuProductFolder();  // <programs>\Sablor (no trailing backslash)
// "<start menu>\程序", where earlier installs made their folder.
std::wstring LegacyProgramsFolder();
std::wstring DesktopFolder();        // (trailing backslash)
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qe";
// The current user's programs started at boot.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Removes every trace of an install, so each test starts from a clean profile.
void RemoveInstall();

// The target path a shortcut file points at ("" when unreadable).
std::wstring ShortcutTarget(const std::wstring& linkPath);

struct RegistryValue {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> data;
  std::wstring Text() const;  // REG_SZ data up to its first null
};
RegistryValue ReadRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name);
bool RegistryKeyExists(HKEY root, const std::wstring& key);

// A value of the file ("<absent>" when missing), read under the install's
// settings lock as the clients read it.
std::wstring IniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& key);
// Every key of a section, in file order.
std::vector<std::wstring> IniKeys(const std::wstring& iniPath, const std::wstring& section);
