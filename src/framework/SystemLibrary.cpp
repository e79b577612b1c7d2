#include "SystemLibrary.h"

#include <string>

FARPROC SystemCall(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    // Never freed, so the calls taken from it stay valid.
    module = LoadLibraryW((std::wstring(system, length) + L"\\" + library).c_str());
  }
  return module ? GetProcAddress(module, name) : nullptr;
}
