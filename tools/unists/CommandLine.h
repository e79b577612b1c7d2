#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the uninstaller was asked to do.
struct UninstallerArguments {
  bool silent = false;          // "/S" or "/silent" (any case): no questions, no reports
  bool finishing = false;       // the copy in %TEMP% that removes the install folder
  std::uintptr_t original = 0;  // with "/finish": inherited handle of the original process
};

// The arguments after the program name; unknown ones are ignored.
UninstallerArguments ParseArguments(const std::vector<std::wstring>& arguments);
// The command tail that starts the copy in %TEMP%.
std::wstring FinisherArguments(std::uintptr_t original, bool silent);
