/*
 * Removes files, folders and registry keys without going through links: every entry is classified
 * first, and reparse points or entries whose attributes cannot be read are handed to
 * RemoveLinkItself or refused rather than entered. A missing target counts as removed. Recursive
 * removals go on after a failure and report false at the end.
 */
#include "Removal.h"

#include <vector>

#include "LinkRemoval.h"
#include "UninstallPlan.h"

namespace {
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Where the path names nothing at all.
bool Gone(const std::wstring& path) {
  // True only when the attributes cannot be read because nothing is there; an access error does
  // not count as gone.
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError());
}

bool RemovePlainFile(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // DeleteFileW fails on a read-only file, so the flag is cleared first.
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return DeleteFileW(path.c_str()) || Gone(path);
}

// The names inside a folder, read before anything is removed.
std::vector<std::wstring> Children(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Reads the attributes; an entry that exists but cannot be read is a link.
enum class Entry { kMissing, kLink, kFolder, kFile };
Entry Classify(const std::wstring& path, DWORD& attributes) {
  attributes = GetFileAttributesW(path.c_str());
  // Treating an unreadable entry as a link sends it down the cautious path instead of a folder
  // walk.
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError()) ? Entry::kMissing : Entry::kLink;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Entry::kFolder : Entry::kFile;
}

bool IsLinkKey(HKEY key) {
  DWORD type = 0;
  return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
         type == REG_LINK;
}
}  // namespace

bool NoLinkBetween(const std::wstring& anchor, const std::wstring& path) {
  for (const std::wstring& folder : FoldersBetween(anchor, path)) {
    DWORD attributes = 0;
    const Entry entry = Classify(folder, attributes);
    // A missing folder on the way passes; only links, unreadable entries and files fail the check.
    if (entry == Entry::kLink || entry == Entry::kFile) return false;
  }
  return true;
}

bool RemoveFile(const std::wstring& path) {
  DWORD attributes = 0;
  switch (Classify(path, attributes)) {
    case Entry::kMissing: return true;
    case Entry::kLink: return RemoveLinkItself(path);
    case Entry::kFolder: return false;
    case Entry::kFile: return RemovePlainFile(path, attributes);
  }
  return false;
}

bool RemoveTree(const std::wstring& path) {
  DWORD attributes = 0;
  switch (Classify(path, attributes)) {
    case Entry::kMissing: return true;
    case Entry::kLink: return RemoveLinkItself(path);
    case Entry::kFile: return RemovePlainFile(path, attributes);
    case Entry::kFolder: break;
  }
  bool all = true;
  // The call is placed before && all so a failure does not stop the remaining children from being
  // tried.
  for (const std::wstring& name : Children(path)) all = RemoveTree(path + L"\\" + name) && all;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return (RemoveDirectoryW(path.c_str()) || Gone(path)) && all;
}

bool RemoveEmptyFolder(const std::wstring& path) {
  DWORD attributes = 0;
  switch (Classify(path, attributes)) {
    case Entry::kMissing: return true;
    // RemoveDirectoryW fails on a folder that still has entries, and links are refused.
    case Entry::kFolder: return RemoveDirectoryW(path.c_str()) != 0;
    default: return false;
  }
}

bool RemoveContentsExcept(const std::wstring& folder, const std::wstring& keep) {
  bool all = true;
  for (const std::wstring& name : Children(folder)) {
    const std::wstring child = folder + L"\\" + name;
    // keep is compared with the full child path, so only a direct child of folder can be kept.
    if (SameName(child, keep)) continue;
    all = RemoveTree(child) && all;
  }
  return all;
}

bool RemoveRegistryTree(HKEY root, const std::wstring& subKey) {
  HKEY key = nullptr;
  // REG_OPTION_OPEN_LINK opens a symbolic-link key itself rather than its target, so the test
  // below can refuse it.
  const LONG opened = RegOpenKeyExW(root, subKey.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  if (IsLinkKey(key)) {
    RegCloseKey(key);
    return false;
  }
  std::vector<std::wstring> children;
  // 256 wide characters hold the longest key name, 255, plus its terminator; length is reset each
  // pass because the call overwrites it.
  wchar_t name[256];
  // Names are all collected before any deletion, since deleting while enumerating shifts the
  // indices.
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, length);
  }
  bool all = true;
  for (const std::wstring& child : children) all = RemoveRegistryTree(key, child) && all;
  RegCloseKey(key);
  // Children are removed through the open handle; the key itself, now empty, is deleted by name
  // from its parent.
  const LONG deleted = RegDeleteKeyW(root, subKey.c_str());
  return (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) && all;
}
