/*
 * Points the http open command in the registry at a copy of the recorder program placed in a
 * temporary folder, and reads back what that recorder writes to launch.txt. The constructor copies
 * the recorder, opens the key, keeps any existing REG_SZ default, and then writes its own command;
 * m_ready is true only when every step worked. FirstAddress polls the record for its first
 * complete line. OpenedUrls waits for the recorders to exit and keeps every other line. The
 * destructor puts the earlier command back, or removes its own.
 */
#include "RecordingBrowser.h"

#include "ClientRun.h"
#include "Text.h"

namespace {
constexpr wchar_t kHandlerKey[] = L"Software\\Classes\\http\\shell\\open\\command";
constexpr wchar_t kRecorderName[] = L"browser.exe";

// The recorder is built beside the test programs' folders.
std::wstring RecorderProgram() {
  // The program's own folder is tried first, then its parent. Empty when neither holds the
  // recorder, so the constructor stops before touching the registry.
  for (const std::wstring& candidate :
       {ProgramFolder() + L"launch_recorder.exe", ProgramFolder() + L"..\\launch_recorder.exe"}) {
    if (FileExists(candidate)) return candidate;
  }
  return std::wstring();
}

bool SetDefault(HKEY key, const std::wstring& value) {
  // The byte count includes the terminating null: a 10-character command is stored as 22 bytes.
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
}  // namespace

RecordingBrowser::RecordingBrowser() {
  const std::wstring program = RecorderProgram();
  const std::wstring recorder = m_folder / kRecorderName;
  // FALSE lets the copy overwrite an existing file. On any failure here m_command stays null, so
  // the destructor changes nothing.
  if (program.empty() || !CopyFileW(program.c_str(), recorder.c_str(), FALSE)) return;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHandlerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_command,
                      nullptr) != ERROR_SUCCESS) {
    // Nulled so that the destructor, which acts only on a non-null key, leaves the registry alone.
    m_command = nullptr;
    return;
  }
  wchar_t old[1024] = {};
  // One wchar_t is held back so that the zero-filled buffer stays terminated even when the stored
  // value fills it without a terminator.
  DWORD oldSize = sizeof(old) - sizeof(wchar_t);
  DWORD type = 0;
  // Only a REG_SZ default that fits the buffer counts as an old handler. Otherwise the destructor
  // deletes the default instead of restoring it.
  m_hadOld = RegQueryValueExW(m_command, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &oldSize) ==
                 ERROR_SUCCESS &&
             type == REG_SZ;
  if (m_hadOld) m_oldHandler = old;
  // The path is quoted so that spaces in the temporary folder's path cannot split it, and %1
  // receives the address.
  m_ready = SetDefault(m_command, L"\"" + recorder + L"\" %1");
}

RecordingBrowser::~RecordingBrowser() {
  if (m_command) {
    if (m_hadOld) {
      SetDefault(m_command, m_oldHandler);
    } else {
      RegDeleteValueW(m_command, nullptr);
    }
    RegCloseKey(m_command);
  }
  // The folder goes with this object: no recorder may still run from it.
  WaitUntilNoProcessNamed(kRecorderName);
}

bool RecordingBrowser::Opened() const { return FileExists(m_folder / L"launch.txt"); }

std::wstring RecordingBrowser::FirstAddress(DWORD limitMs) const {
  const std::wstring record = m_folder / L"launch.txt";
  const ULONGLONG end = GetTickCount64() + limitMs;
  std::string bytes;
  for (;;) {
    bytes = ReadFileBytes(record);
    // The loop stops at the first newline or at the limit. A partial line at the limit is returned
    // whole, because substr with npos takes everything.
    if (bytes.find('\n') != std::string::npos || GetTickCount64() >= end) break;
    Sleep(50);
  }
  return Utf8ToWide(bytes.substr(0, bytes.find('\n')));
}

std::vector<std::wstring> RecordingBrowser::OpenedUrls() const {
  WaitUntilNoProcessNamed(kRecorderName, 10000);
  // launch.txt: the command tail, then the working folder, for each start.
  const std::wstring record = Utf8ToWide(ReadFileBytes(m_folder / L"launch.txt"));
  std::vector<std::wstring> urls;
  size_t at = 0;
  // Only the tail lines are kept, and a last line without a newline is dropped. For example,
  // "a\nC:\\x\nb\nC:\\y\n" gives {"a", "b"}.
  for (bool tail = true; at < record.size(); tail = !tail) {
    const size_t end = record.find(L'\n', at);
    if (end == std::wstring::npos) break;
    if (tail) urls.push_back(record.substr(at, end - at));
    at = end + 1;
  }
  return urls;
}
