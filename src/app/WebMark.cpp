/*
 * Removes a file's download mark by deleting its Zone.Identifier stream.
 */
#include "WebMark.h"

#include <windows.h>

std::wstring WebMarkStream(const std::wstring& file) { return file + L":Zone.Identifier"; }

bool RemoveWebMark(const std::wstring& file) {
  const std::wstring stream = WebMarkStream(file);
  if (DeleteFileW(stream.c_str())) return true;
  const DWORD error = GetLastError();
  // A stream or path that does not exist already means there is no mark.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
