/*
 * Both guards are installed together by one call, early in the process.
 */
#include "CrashGuard.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace {
// Running the handler ends the process without the system's error dialog.
LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

void SoftInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned int line,
                          uintptr_t) {
  wchar_t text[1024];
  swprintf(text, 1024, L"in expression %ls, function %ls, file %ls, line %d\n", expression ? expression : L"",
           function ? function : L"", file ? file : L"", static_cast<int>(line));
  // The bad-parameter call only leaves this line for a debugger, and the CRT function then fails.
  OutputDebugStringW(text);
}
}  // namespace

void InstallCrashGuards() {
  SetUnhandledExceptionFilter(&EndQuietly);
  _set_invalid_parameter_handler(&SoftInvalidParameter);
}
