// A test-only program that writes settings and log lines as a client does,
// for tests that run several of it at once:
//   settings_probe <log folder> <ini path> <key prefix> <count>
// writes keys <prefix>0 .. <prefix><count - 1> of section "qe" (each its
// own number) through the settings store, logging a line after each, and
// ends with 0.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "Log.h"
#include "Settings.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  SetLogFolder(argv[1]);
  const std::wstring ini = argv[2];
  const std::wstring prefix = argv[3];
  const int count = _wtoi(argv[4]);
  for (int i = 0; i < count; ++i) {
    const std::wstring key = prefix + std::to_wstring(i);
    WriteIniInt(ini, key.c_str(), i);
    LogInfo(L"settings probe wrote " + key);
  }
  return 0;
}
