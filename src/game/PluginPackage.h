#pragma once

#include <windows.h>

#include <string>

// Makes sure the customer-service plugin that the package in the resources
// carries (InstallLayout::Plugin) sits in `exeFolder`: when it is missing,
// the package is written there (InstallLayout::PluginPackage), extracted and
// deleted again. A present plugin is never touched. The clients of one
// install take turns: a second one waits for the first's unpacking and then
// finds the plugin in place. `resources` is the
// module that carries the package (null: the running program).
void UnpackPluginPackage(const std::wstring& exeFolder, HMODULE resources = nullptr);

// Writes the package to `path`. True when all of it was written; a partial
// file is removed.
bool WritePluginResource(const std::wstring& path, HMODULE resources = nullptr);
