#pragma once

#include <string>

// "<roaming application data>\velgame\qe\" (with trailing backslash);
// the folders are created when `create` is set.
std::wstring PerUserInstallFolder(bool create);

// True when "static.ini" beside the executable exists and says inner=1.
bool IsInstalledCopy(const std::wstring& exeFolder);

// 1: this is the installed copy, go on. 0: this run installed the client
// (and launched the installed copy unless told not to); end the process.
int InstallIfNeeded(const std::wstring& command);
