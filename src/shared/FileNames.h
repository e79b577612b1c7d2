#pragma once

#include <string>

// uid and suid carried in a downloaded file's name, e.g. 12345_678.exe.
struct DownloadIds {
  std::wstring uid;
  std::wstring suid;
};

// Drops the extension (from the last "."), then splits at the first "_":
// "12345_678.exe" -> {12345, 678}; "client.exe" -> {client, ""}.
DownloadIds SplitFileName(const std::wstring& fileName);

// "C:\a\b.exe" -> "C:\a\" (empty when there is no backslash).
std::wstring FolderOf(const std::wstring& path);
// "C:\a\b.exe" -> "b.exe".
std::wstring FileNameOf(const std::wstring& path);
