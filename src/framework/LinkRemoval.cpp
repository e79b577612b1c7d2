/*
 * Opens the path itself without following a reparse point, confirms through the handle that it is
 * a reparse point with a non-zero tag, marks it for deletion through that handle, closes the
 * handle, and then checks that the path no longer resolves.
 */
#include "LinkRemoval.h"
#include "UniqueHandle.h"

#include <windows.h>

namespace {
bool Gone(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
}  // namespace

bool RemoveLinkItself(const std::wstring& path) {
  UniqueHandle link(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // A path that cannot be opened counts as removed only when it does not exist.
  if (!link) return Gone(path);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  bool removed = false;
  if (GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof(tag)) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag != 0) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    removed = SetFileInformationByHandle(link.Get(), FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
  }
  // Deletion takes effect only when the handle closes, so the handle is closed before the final
  // existence check.
  link.Reset();
  return removed && Gone(path);
}
