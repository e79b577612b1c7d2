/*
 * Lets tests see a window as a screen reader would, in two ways. One runs the separate reader
 * program with the window's handle and collects everything it prints. The other asks an accessible
 * object in this process for one child's name, role, state or location. The out-of-process path
 * looks for the reader beside the test program or one folder up, gives it a file as its output,
 * and keeps dispatching this thread's messages until the reader ends.
 */
#include "AccessibleReading.h"

#include <cwchar>

#include "TempFolder.h"

namespace {
void PumpWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::wstring ReaderPath() {
  for (const std::wstring& path : {ProgramFolder() + L"accessible_reader.exe",
                                   ProgramFolder() + L"..\\accessible_reader.exe"}) {
    if (FileExists(path)) return path;
  }
  return {};
}
}  // namespace

// The size WideCharToMultiByte reports counts the terminating null, so the string is one shorter:
// L"ab" gives size 3 and two bytes, and an empty text gives size 1 and no second call.
std::string Utf8Of(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string ReadAccessibleFromAnotherProcess(HWND hwnd, long press) {
  const std::wstring reader = ReaderPath();
  if (reader.empty()) return {};
  TempFolder folder;
  const std::wstring out = folder / L"read.txt";
  // The handle must be inheritable, and CreateProcessW below passes TRUE for inheritance, so the
  // reader can write into it; this process closes its own copy right after the start.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  wchar_t handle[32];
  // Hex without a prefix, because the reader parses its first argument in base 16.
  swprintf(handle, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
  std::wstring command = L"\"" + reader + L"\" " + handle;
  if (press) command += L" " + std::to_wstring(press);
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = file;
  start.hStdError = file;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &start, &process);
  CloseHandle(file);
  if (!started) return {};
  // The reader gets up to 30 seconds, checked every 100 ms or whenever a message arrives. A reader
  // still running after that is terminated, and whatever it wrote so far is returned.
  const ULONGLONG end = GetTickCount64() + 30000;
  while (GetTickCount64() < end &&
         MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
    PumpWaiting();
  }
  if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  PumpWaiting();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ReadFileBytes(out);
}

VARIANT ChildVariant(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring AccessibleName(IAccessible* acc, long id) {
  BSTR name = nullptr;
  std::wstring text;
  // Only S_OK counts. Another success code, or a null BSTR, leaves the name empty.
  if (acc->get_accName(ChildVariant(id), &name) == S_OK && name) text = name;
  SysFreeString(name);
  return text;
}

long AccessibleRole(IAccessible* acc, long id) {
  VARIANT v;
  VariantInit(&v);
  return SUCCEEDED(acc->get_accRole(ChildVariant(id), &v)) && v.vt == VT_I4 ? v.lVal : -1;
}

long AccessibleState(IAccessible* acc, long id) {
  VARIANT v;
  VariantInit(&v);
  return SUCCEEDED(acc->get_accState(ChildVariant(id), &v)) && v.vt == VT_I4 ? v.lVal : -1;
}

RECT AccessibleLocation(IAccessible* acc, long id) {
  long x = 0, y = 0, w = 0, h = 0;
  if (FAILED(acc->accLocation(&x, &y, &w, &h, ChildVariant(id)))) return RECT{-1, -1, -1, -1};
  // Width and height become right and bottom: x=10, w=30 gives right 40.
  return RECT{x, y, x + w, y + h};
}
