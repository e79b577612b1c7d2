#pragma once

#include <string>

// Folder links for tests that check nothing is done through them.
// Makes `link` a junction to `target`. Where the system cannot make one
// (Wine), it asks the host for a symbolic link, which the system then
// shows as a reparse point, as it would a junction.
bool CreateFolderLink(const std::wstring& link, const std::wstring& target);
// Removes the link itself, never what it points to; true when it is gone.
bool RemoveFolderLink(const std::wstring& link);
