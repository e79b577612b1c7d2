#pragma once

#include <windows.h>

// A call of a system library loaded at its first use, for libraries that
// most runs never need: importing them would load them (and what they
// load) at every start, before the first frame. The library comes from
// the system folder only, never from a file placed beside the program, and
// stays loaded. Null when the library or the call is missing. Any thread.
FARPROC SystemCall(const wchar_t* library, const char* name);

template <typename Function>
Function SystemCallAs(const wchar_t* library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemCall(library, name)));
}
