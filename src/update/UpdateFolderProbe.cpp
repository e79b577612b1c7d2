#include "UpdateFolderProbe.h"

#include <windows.h>

#include "ModulePath.h"

bool UpdateFolderTakesFiles(const std::wstring& updateFolder) {
  const std::wstring folder = ExtendedLengthPath(updateFolder);
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const std::wstring probe = ExtendedLengthPath(updateFolder + L"\\probe.part");
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
