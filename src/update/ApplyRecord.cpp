/*
 * Keeps the apply record as a small key=value text file at the path InstallLayout gives for the
 * install folder. Format and Parse convert between the struct and that text. ReadApplyRecord reads
 * at most kLongestRecord bytes and parses them. WriteApplyRecord writes the text to a side file
 * and moves it over the old one, and RemoveApplyRecord deletes the file.
 */
#include "ApplyRecord.h"

#include <windows.h>

#include <vector>

#include "InstallLayout.h"
#include "Product.h"
#include "StagedUpdate.h"
#include "UniqueHandle.h"

namespace {
constexpr DWORD kLongestRecord = 4096;  // a record is three short lines

// Keeps only the low byte of each character, so the version text is written as single-byte text
// that ParseClientVersion reads back.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);  // version text is ASCII digits and dots
  return out;
}
}  // namespace

std::string FormatApplyRecord(const ApplyRecord& record) {
  return "version=" + Narrow(FormatClientVersion(record.version)) + "\nprevious=" +
         Narrow(FormatClientVersion(record.previous)) + "\nstarted=" + (record.started ? "1" : "0") + "\n";
}

std::optional<ApplyRecord> ParseApplyRecord(std::string_view text) {
  std::optional<ClientVersion> version;
  std::optional<ClientVersion> previous;
  std::optional<bool> started;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left, the rest is the last line and text becomes empty to end the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "version" || key == "previous") {
      std::optional<ClientVersion>& slot = key == "version" ? version : previous;
      if (slot) return std::nullopt;
      slot = ParseClientVersion(value);
      if (!slot) return std::nullopt;
    } else if (key == "started") {
      if (started || (value != "0" && value != "1")) return std::nullopt;
      started = value == "1";
    } else {
      return std::nullopt;
    }
  }
  if (!version || !previous || !started) return std::nullopt;
  return ApplyRecord{*version, *previous, *started};
}

std::optional<ApplyRecord> ReadApplyRecord(const std::wstring& installDir, bool* present) {
  if (present) *present = false;
  UniqueHandle file(CreateFileW(InstallLayout(installDir).ApplyRecord().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file) {
    // Only a file that is not there counts as no record; one we cannot open is there.
    const DWORD error = GetLastError();
    if (present) *present = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  if (present) *present = true;
  // One byte more than the limit: a file of 4097 bytes or more reads as 4097 and is rejected at
  // the size check instead of being parsed cut short.
  std::vector<char> bytes(kLongestRecord + 1);
  DWORD read = 0;
  const bool ok = ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != 0;
  file.Reset();
  if (!ok || read > kLongestRecord) return std::nullopt;
  return ParseApplyRecord(std::string_view(bytes.data(), read));
}

bool WriteApplyRecord(const std::wstring& installDir, const ApplyRecord& record) {
  const InstallLayout install(installDir);
  // The result is not checked: this fails when the folder already exists, and any other failure
  // shows at the CreateFileW of the side file.
  CreateDirectoryW(install.UpdateFolder().c_str(), nullptr);
  // Written beside and moved into place: a start never reads half a record.
  const std::wstring path = install.ApplyRecord();
  const std::wstring temp = path + L".new";
  UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::string text = FormatApplyRecord(record);
  DWORD written = 0;
  const bool ok = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                  written == text.size() && FlushFileBuffers(file.Get()) != 0;
  file.Reset();
  // The side file is flushed before the move, and write-through makes the call return only once
  // the move is on disk; on failure the side file is deleted.
  if (ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(temp.c_str());
  return false;
}

bool RemoveApplyRecord(const std::wstring& installDir) {
  const std::wstring path = InstallLayout(installDir).ApplyRecord();
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
