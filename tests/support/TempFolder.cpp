/*
 * Gives each object a temporary folder of its own that is removed with it, plus file helpers the
 * tests share. The constructor builds a name from the process id and a process-wide counter, and
 * the destructor deletes the whole tree through RemovePath.
 */
#include "TempFolder.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cwchar>

#include "Text.h"

TempFolder::TempFolder() {
  // Atomic so that folders created on different threads never take the same number.
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (;;) {
    // GetTempPathW's result ends with a backslash, so this gives a path such as
    // "C:\\Temp\\qe-test-1234-0\\". A name that is already taken is skipped by moving on to the
    // next counter value.
    m_path = FormatW(L"%lsqe-test-%lu-%d\\", temp, GetCurrentProcessId(), counter++);
    if (CreateDirectoryW(m_path.c_str(), nullptr)) break;
  }
}

TempFolder::~TempFolder() { RemovePath(m_path); }

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::wstring& path) {
  // Sharing read, write and delete lets a file be read while another process is still writing or
  // removing it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool RemovePath(const std::wstring& path) {
  std::wstring clean = path;
  while (!clean.empty() && clean.back() == L'\\') clean.pop_back();
  const DWORD attributes = GetFileAttributesW(clean.c_str());
  // A path that does not exist already counts as removed.
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  // The read-only bit is cleared first, because a read-only file or folder cannot be deleted.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(clean.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(clean.c_str()) != 0;
  // A reparse point such as a junction is removed as a link, without descending into it, so the
  // folder it points to keeps its contents.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((clean + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemovePath(clean + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  return RemoveDirectoryW(clean.c_str()) != 0;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Keeps everything up to and including the last backslash.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}
