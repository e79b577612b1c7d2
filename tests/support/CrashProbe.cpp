// A test-only program that installs the client's crash guard, logging into
// the folder given first, and then does what the second argument says:
//   access    writes through a null pointer
//   overflow  recurses until the stack is gone
//   invalid   calls the CRT's invalid-parameter handler directly, then ends with 0
//   start     logs the previous crash, as the client's start does, and ends with 0
#include <windows.h>

#include <cstdlib>
#include <string>

#include "CrashGuard.h"
#include "Log.h"

namespace {
volatile int* volatile g_nowhere = nullptr;
volatile bool g_bottomless = true;

int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (!g_bottomless) return frame[0];
  return Recurse(depth + 1) + frame[0];
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  SetLogFolder(argv[1]);
  InstallCrashGuards();
  const std::wstring mode = argv[2];
  if (mode == L"access") {
    *g_nowhere = 1;
  } else if (mode == L"overflow") {
    return Recurse(0);
  } else if (mode == L"invalid") {
    // The C runtime here never calls the handler itself.
    _invalid_parameter_handler handler = _get_invalid_parameter_handler();
    if (handler != &OnInvalidParameter) return 3;
    handler(L"buffer != NULL", L"probe", L"CrashProbe.cpp", 42, 0);
    return 0;
  } else if (mode == L"start") {
    LogPreviousCrash();
    return 0;
  }
  return 4;
}
