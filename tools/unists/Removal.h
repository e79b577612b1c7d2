#pragma once

#include <windows.h>

#include <string>

// Removing files, folders and registry keys without ever acting through a
// link: a junction or symbolic link is removed itself, only through a
// handle the system confirms is the link, and never descended into. An
// entry whose attributes cannot be read counts as a link. Each function
// returns true when nothing is left at the target.

// No folder strictly between `anchor` and `path` is a link or unreadable.
bool NoLinkBetween(const std::wstring& anchor, const std::wstring& path);

// A file (or a link). A real folder is not a file: false.
bool RemoveFile(const std::wstring& path);
// A folder with everything in it, or a file, or a link itself.
bool RemoveTree(const std::wstring& path);
// A folder only if it is empty and not a link; true when it is gone.
bool RemoveEmptyFolder(const std::wstring& path);
// Everything inside `folder` except the entry `keep` (a full path).
bool RemoveContentsExcept(const std::wstring& folder, const std::wstring& keep);

// A key with its values and sub-keys; registry links are left alone.
bool RemoveRegistryTree(HKEY root, const std::wstring& subKey);
