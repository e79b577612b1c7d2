// The system libraries the client links for loading at first use (see
// cmake/LateLibraries.cmake) come from the system folder only: a file of
// the same name beside the program, in a download folder say, is never
// loaded in their place.
#include <windows.h>
#include <delayimp.h>

#include <cstring>

namespace {
HMODULE LoadFromSystemFolder(const char* name) {
  // The common controls are a side-by-side assembly: the program's manifest
  // picks the version, and only a load by name goes through it.
  if (_stricmp(name, "comctl32.dll") == 0) return LoadLibraryA(name);
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 2 + std::strlen(name) >= MAX_PATH) return nullptr;
  wchar_t* at = path + length;
  *at++ = L'\\';
  for (const char* c = name; *c; ++c) *at++ = static_cast<unsigned char>(*c);  // system library names are ASCII
  *at = L'\0';
  return LoadLibraryW(path);
}

FARPROC WINAPI BeforeLateLoad(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  return reinterpret_cast<FARPROC>(LoadFromSystemFolder(info->szDll));
}
}  // namespace

// Declared by the delay-load header with C linkage; the loader reads it before each library it loads.
PfnDliHook __pfnDliNotifyHook2 = &BeforeLateLoad;
