// Stands in for an installed client in tests: records how it was started
// ("launch.txt" beside itself: the command tail, then the working folder,
// UTF-8) and ends. With the tail "linger" it stays running until the event
// "QeTestRecorderRelease" is set or a minute passes.
#include <windows.h>

#include <string>

#include "Text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR tail, int) {
  const std::wstring command = tail ? tail : L"";
  if (command == L"linger") {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"QeTestRecorderRelease");
    WaitForSingleObject(release, 60000);
    CloseHandle(release);
    return 0;
  }
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring record = exe;
  record = record.substr(0, record.rfind(L'\\') + 1) + L"launch.txt";
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  const std::string text = WideToUtf8(command) + "\n" + WideToUtf8(cwd) + "\n";
  HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
