/*
 * Tells whether the update folder can be written: the folder is created when missing, then a
 * throwaway file is opened in it.
 */
#include "UpdateFolderProbe.h"

#include <windows.h>

#include "ModulePath.h"
#include "UniqueHandle.h"

bool UpdateFolderTakesFiles(const InstallLayout& install) {
  const std::wstring folder = ExtendedLengthPath(install.UpdateFolder());
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // Deleted as it is closed.
  const UniqueHandle probe(CreateFileW(ExtendedLengthPath(install.FolderProbe()).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // The handle closes on return, and that close deletes the probe file.
  return static_cast<bool>(probe);
}
