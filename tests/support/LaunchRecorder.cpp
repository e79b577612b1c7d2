// Stands in for an installed client in tests: records how it was started
// ("launch.txt" beside itself, one pair of lines per start: the command
// tail, then the working folder, UTF-8) and ends. With the tail "linger" it stays running until the event
// "QeTestRecorderRelease" is set or a minute passes. With "linger-window"
// it keeps a hidden top-level window of class "QeTestRecorderWindow" and
// ends with exit code 7 when that window is asked to close (or after a
// minute with 0).
#include <windows.h>

#include <string>

#include "Text.h"

namespace {
constexpr int kClosedByRequest = 7;

LRESULT CALLBACK RecorderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(kClosedByRequest);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int LingerWithWindow(HINSTANCE instance) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RecorderWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QeTestRecorderWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"recorder", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 60000, nullptr);
  MSG message;
  int code = 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  if (message.message == WM_QUIT) code = static_cast<int>(message.wParam);
  return code;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR tail, int) {
  const std::wstring command = tail ? tail : L"";
  if (command == L"linger-window") return LingerWithWindow(instance);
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
  // Appended, so that a test sees every start, not only the last.
  HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
