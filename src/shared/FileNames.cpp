/*
 * Splits paths and downloaded file names with plain string searches, taking only the backslash as
 * a path separator.
 */
#include "FileNames.h"

DownloadIds SplitFileName(const std::wstring& fileName) {
  std::wstring stem = fileName;
  const size_t dot = stem.rfind(L'.');
  // Only the last dot goes, so "1_2.tar.gz" leaves stem "1_2.tar" and suid "2.tar".
  if (dot != std::wstring::npos) stem.erase(dot);
  const size_t underscore = stem.find(L'_');
  if (underscore == std::wstring::npos) return {stem, L""};
  return {stem.substr(0, underscore), stem.substr(underscore + 1)};
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
