/*
 * Builds a folder path one level at a time. CreatePrefixes walks the separators and calls
 * CreateDirectoryW for each prefix that GetFileAttributesW does not show as a folder.
 * CreateFolderPath runs it over the base first, then over the part below the base.
 */
#include "FolderPath.h"

#include <windows.h>

namespace {
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each prefix of `path` that ends before a separator, then the whole.
void CreatePrefixes(const std::wstring& path, size_t from) {
  for (size_t at = from; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != L'\\' && path[at] != L'/') continue;
    // A prefix that ends in ':' or in another separator is skipped, so "C:" and doubled separators
    // never reach CreateDirectoryW.
    if (at == 0 || path[at - 1] == L':' || path[at - 1] == L'\\' || path[at - 1] == L'/') continue;
    const std::wstring prefix = path.substr(0, at);
    if (!IsFolder(prefix)) CreateDirectoryW(prefix.c_str(), nullptr);
  }
}
}  // namespace

bool CreateFolderPath(const std::wstring& base, const std::wstring& relative) {
  if (!base.empty() && !IsFolder(base)) CreatePrefixes(base, 0);
  const std::wstring full = base + relative;
  CreatePrefixes(full, base.size());
  // An empty path checks the current folder.
  return IsFolder(full.empty() ? L"." : full);
}
