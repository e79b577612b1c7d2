#pragma once

#include <string>
#include <vector>

// One entry of the uninstall list ("Unist.xml"); the uninstaller reads it.
struct __UNISTINFO {
  std::wstring name;
  int type = 0;
};

// Item kinds as the uninstaller understands them.
enum UnistType : int {
  kUnistFile = 3,            // a file path
  kUnistFolder = 4,          // a folder path, removed with its contents
  kUnistStartMenuFolder = 5, // the start-menu folder named by the display name
  kUnistInstallFolder = 7,   // the install folder named by the product key
  kUnistUid = 8,             // the player's uid: nothing to remove
  kUnistUninstallKey = 9,    // the uninstall registry key's name
  kUnistProductKey = 10,     // whatever is left of the product's registry key
};

using UnistList = std::vector<__UNISTINFO>;

// Appends an item; an empty name is never added.
void AddUnistItem(UnistList& list, const std::wstring& name, int type);
