#pragma once

#include <string>

#include "UninstallItems.h"

// What an installing run leaves for the shell and for the uninstaller. The
// install folder always ends with a backslash. COM must be initialised.

// Saves a shortcut to `target` as "<programs>\Sablor\Sablor\<linkName>"
// and, when asked, on the desktop; each saved link is added to the list.
// Returns false when the shell-link object cannot be created.
bool CreateShortcut(const std::wstring& target, const std::wstring& linkName, bool alsoOnDesktop, UnistList& list);

// The per-user uninstall entry, so the system's program list shows the client.
void WriteUninstallEntry(const std::wstring& installFolder, UnistList& list);

// Writes "unists.exe" from the resources into the install folder.
bool WriteUninstaller(const std::wstring& installFolder);

// Writes "<install>\unist\Unist.xml" listing every item in order.
bool WriteUnistXml(const std::wstring& installFolder, const UnistList& list);
