/*
 * Writes event lines for a test to read from outside the process. Journal wraps Append so that no
 * exception escapes. Append looks up the journal path in QE_TESTBROWSER_JOURNAL and turns line
 * breaks into spaces, so each call adds exactly one line. It then converts the text to UTF-8 and
 * appends it with a trailing newline.
 */
#include "Journal.h"

#include <windows.h>

namespace {
std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}

void Append(const std::wstring& line) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", path, MAX_PATH);
  // A result of MAX_PATH or more means the path did not fit in the buffer, so the line is dropped
  // rather than written to a cut-off path.
  if (length == 0 || length >= MAX_PATH) return;
  // Opened for each line: several processes may write to the same journal.
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::wstring flat = line;
  for (wchar_t& c : flat) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  const std::string bytes = Utf8(flat) + "\n";
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}
}  // namespace

void Journal(const std::wstring& line) noexcept {
  try {
    Append(line);
  } catch (...) {
    // A line that cannot be written is left out.
  }
}
