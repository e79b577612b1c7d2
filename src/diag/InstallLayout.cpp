/*
 * Builds install paths as strings. WithBackslash adds one trailing backslash unless the folder is
 * empty or already ends in a slash, and JoinPath and the constructor rely on it. CrashDumpName
 * formats a local time and a process id.
 */
#include "InstallLayout.h"

#include <cwchar>

std::wstring WithBackslash(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
  return folder + L'\\';
}

std::wstring JoinPath(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = WithBackslash(folder);
  return path.append(name);
}

InstallLayout::InstallLayout(const std::wstring& folder) : m_folder(WithBackslash(folder)) {}

std::wstring InstallLayout::CrashDumpName(const SYSTEMTIME& t, DWORD processId) {
  wchar_t name[80];
  swprintf(name, 80, L"crash-%04u%02u%02u-%02u%02u%02u-%03u-%lu.dmp", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds, static_cast<unsigned long>(processId));
  return name;
}
