// A test-only program that installs the client's crash guard, logging into
// the folder given first, and then does what the second argument says:
//   access    writes through a null pointer
//   access-deep  does so two calls down, in WriteThroughNowhere; with three
//             more arguments VERSION BUILD_ID FIRST_START (0 or 1) its dump
//             carries them as a client's own account of itself
//   access-nodump  turns dumps off, then writes through a null pointer
//   overflow  recurses until the stack is gone
//   invalid   calls the CRT's invalid-parameter handler directly, then ends with 0
//   start     logs the previous crash, as the client's start does, and ends with 0
//   write N L appends N lines of 100 bytes to the log, rotating at L bytes, and ends with 0
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "CrashGuard.h"
#include "CrashReport.h"
#include "Log.h"

namespace {
volatile int* volatile g_nowhere = nullptr;
volatile bool g_bottomless = true;

std::string NarrowAscii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (!g_bottomless) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// Kept a call of its own, so that a dump's reader must name it and find
// its callers on the stack.
__attribute__((noinline)) void WriteThroughNowhere(int value) { *g_nowhere = value; }
__attribute__((noinline)) void CallWriteThroughNowhere(int value) {
  WriteThroughNowhere(value + 1);
  g_bottomless = value != 0;  // keeps this call from becoming a jump
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  SetLogFolder(argv[1]);
  InstallCrashGuards();
  const std::wstring mode = argv[2];
  if (mode == L"access") {
    *g_nowhere = 1;
  } else if (mode == L"access-deep") {
    if (argc > 5) {
      const CrashFacts facts{true, NarrowAscii(argv[3]), NarrowAscii(argv[4]), std::wstring(argv[5]) == L"1"};
      SetCrashDumpComment(FormatCrashFacts(facts));
    }
    CallWriteThroughNowhere(argc);
  } else if (mode == L"access-nodump") {
    WriteCrashDumps(false);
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
  } else if (mode == L"write" && argc > 4) {
    const int count = _wtoi(argv[3]);
    const unsigned long long limit = _wtoi(argv[4]);
    const std::string tag = "process " + std::to_string(GetCurrentProcessId()) + " line ";
    for (int i = 0; i < count; ++i) {
      // A line of 100 bytes: the tag, its number, padding, the line end.
      std::string line = tag + std::to_string(i) + " ";
      line.append(98 - line.size(), 'x');
      // The log skips a line when its lock stays taken; here every line must land.
      int tries = 0;
      while (!AppendLogLine(argv[1], line + "\r\n", limit)) {
        if (++tries == 100) return 5;
      }
      if (i % 16 == 0) std::this_thread::yield();
    }
    return 0;
  }
  return 4;
}
