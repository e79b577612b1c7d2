// The uninstaller carried inside the client and written into the install
// folder. "/S" or "/silent": no questions and no message boxes.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "UninstallReport.h"
#include "Uninstaller.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  try {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv && i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    const UninstallerArguments parsed = ParseArguments(arguments);
    return parsed.finishing ? RunFinisher(parsed) : RunUninstaller(parsed);
  } catch (...) {
    return kIncomplete;
  }
}
