#pragma once

#include <string>

// The running program's folder, with trailing backslash.
std::wstring GetExeFolder();
// The per-user data folder (roaming application data + "\Zanduwd\"),
// created when missing. Only the suffix when the special folder is unknown.
std::wstring GetDataFolder();
