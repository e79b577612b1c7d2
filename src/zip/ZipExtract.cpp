/*
 * Unpacks a zip archive into a folder through the handle-based reader layer, counting what was
 * written and keeping the first failure code. The archive is checked and its entry count read
 * before the folder is created and the limits are set on the handle; a failure there closes the
 * handle with no entry counted. Entries are then extracted by index, and only a reader failure or
 * the size limit ends the loop early.
 */
#include "ZipExtract.h"

#include <windows.h>

#include "FolderPath.h"
#include "ZipArchive.h"

namespace {
// The archive's structure failed, not just this entry: the next ones cannot be trusted either.
bool ReaderFailed(uint32_t code) { return code == kZipCorrupt || code == kZipReadFailed || code == kZipWrongHandle; }
}  // namespace

ZipExtractResult ExtractZipToFolder(const std::wstring& folder, const std::wstring& archivePath,
                                    const ZipExtractLimits& limits) {
  ZipExtractResult result;
  // Empty arguments return with this code; each later step overwrites it.
  result.firstError = kZipBadArgument;
  if (folder.empty() || archivePath.empty()) return result;
  const DWORD archive = GetFileAttributesW(archivePath.c_str());
  if (archive == INVALID_FILE_ATTRIBUTES || (archive & FILE_ATTRIBUTE_DIRECTORY)) {
    result.firstError = kZipReadFailed;
    return result;
  }

  HZIPARCHIVE handle = nullptr;
  result.firstError = ZipOpen(archivePath, &handle);
  if (result.firstError != kZipOk) return result;
  ZipEntry entry;
  // Index -1 fills entry.index with the entry count, checked before anything is created on disk.
  result.firstError = ZipGetEntry(handle, -1, &entry);
  if (result.firstError == kZipOk && static_cast<uint64_t>(entry.index) > limits.maxEntries)
    result.firstError = kZipLimitExceeded;
  if (result.firstError == kZipOk && !CreateFolderPath(folder, L"")) result.firstError = kZipCannotCreate;
  if (result.firstError == kZipOk) result.firstError = ZipSetBaseFolder(handle, folder);
  if (result.firstError == kZipOk) result.firstError = ZipSetOutputLimit(handle, limits.maxTotalBytes);
  if (result.firstError != kZipOk) {
    ZipClose(handle);
    return result;
  }

  result.entries = entry.index;
  for (int index = 0; index < result.entries; ++index) {
    uint32_t code = ZipGetEntry(handle, index, &entry);
    // A name that cannot be made safe is skipped, and the result says so.
    if (code == kZipOk) code = entry.name.empty() ? kZipBadArgument : ZipExtractEntry(handle, index, entry.name);
    if (code == kZipOk) {
      ++result.written;
      continue;
    }
    if (result.firstError == kZipOk) result.firstError = code;
    if (ReaderFailed(code) || code == kZipLimitExceeded) break;
  }
  ZipClose(handle);
  // An archive of zero entries counts as complete with nothing written.
  result.complete = result.written == result.entries;
  return result;
}
