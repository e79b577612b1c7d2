#pragma once

#include <string>

#include "InstallLayout.h"

// The running program's folder, with trailing backslash.
std::wstring GetExeFolder();
// The install this program runs from: the folder of its own file.
InstallLayout ThisInstall();
// Whether the install's settings say it is installed ("inner=1"): only the
// installed copy updates itself and sends crash reports; a copy anywhere
// else only installs.
bool IsInstalledCopy(const InstallLayout& install);
// The per-user data folder (roaming application data +
// InstallLayout::kDataFolderName, with trailing backslash), created when
// missing. Only the name when the special folder is unknown.
std::wstring GetDataFolder();
