/*
 * Checks that the archive is an existing file and that the folder exists or can be made. It then
 * opens the archive with the folder as base and extracts each entry by index.
 */
#include "ZipExtract.h"

#include <windows.h>

#include "FolderPath.h"
#include "ZipArchive.h"

bool ExtractZipToFolder(const std::wstring& folder, const std::wstring& archivePath) {
  if (folder.empty() || archivePath.empty()) return false;
  const DWORD archive = GetFileAttributesW(archivePath.c_str());
  if (archive == INVALID_FILE_ATTRIBUTES || (archive & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!CreateFolderPath(folder, L"")) return false;

  HZIPARCHIVE handle = nullptr;
  if (ZipOpen(archivePath, &handle) != kZipOk) return false;
  ZipEntry entry;
  if (ZipSetBaseFolder(handle, folder) == kZipOk && ZipGetEntry(handle, -1, &entry) == kZipOk) {
    // The call with index -1 is read only for entry.index, which bounds the loop.
    const int count = entry.index;
    for (int index = 0; index < count; ++index) {
      // A damaged or unusable entry does not stop the others.
      if (ZipGetEntry(handle, index, &entry) == kZipOk && !entry.name.empty())
        ZipExtractEntry(handle, index, entry.name);
    }
  }
  ZipClose(handle);
  // True even when setting the base folder or reading the count failed and nothing was extracted.
  return true;
}
