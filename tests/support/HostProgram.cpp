/*
 * Reaches the Linux host under Wine by converting a Windows path through Wine's kernel32 export,
 * and runs a command line as a process with a bounded wait.
 */
#include "HostProgram.h"

#include <cstring>

std::wstring HostPath(const std::wstring& path) {
  using ToHost = char*(CDECL*)(LPCWSTR);
  auto toHost = reinterpret_cast<ToHost>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  // The export exists only under Wine; anywhere else the result is empty.
  if (!toHost) return {};
  char* host = toHost(path.c_str());
  if (!host) return {};
  // Widens byte by byte rather than decoding UTF-8.
  std::wstring wide(host, host + std::strlen(host));
  HeapFree(GetProcessHeap(), 0, host);
  return wide;
}

bool RunHostProgram(std::wstring commandLine, DWORD timeoutMs) {
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  // A time-out is ignored; true means only that the process started.
  WaitForSingleObject(info.hProcess, timeoutMs);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}
