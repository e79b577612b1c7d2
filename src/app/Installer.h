#pragma once

#include <string>
#include <vector>

// "<roaming application data>\velgame\qe\" (with trailing backslash);
// the folders are created when `create` is set, and those this call made
// are added to `made`.
std::wstring PerUserInstallFolder(bool create, std::vector<std::wstring>* made = nullptr);

inline constexpr int kInstalled = 0;         // installed (and launched the installed copy unless "/s"): end
inline constexpr int kInstallNotNeeded = 1;  // this is the installed copy: go on
inline constexpr int kInstallRefused = 2;    // nothing installed (said why unless "/s"): end with exit code 1

int InstallIfNeeded(const std::wstring& command);
