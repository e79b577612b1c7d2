#pragma once

#include <windows.h>

#include <string>

// The customer-service plugin that the package in the resources carries.
inline constexpr wchar_t kPluginFileName[] = L"KFCser_vg.dll";

// Makes sure the plugin sits in `exeFolder` (with trailing backslash): when
// it is missing, the package is written there as "main.zip", extracted and
// deleted again. A present plugin is never touched. The clients of one
// install take turns: a second one waits for the first's unpacking and then
// finds the plugin in place. `resources` is the
// module that carries the package (null: the running program).
void UnpackPluginPackage(const std::wstring& exeFolder, HMODULE resources = nullptr);

// Writes the package to `path`. True when all of it was written; a partial
// file is removed.
bool WritePluginResource(const std::wstring& path, HMODULE resources = nullptr);
