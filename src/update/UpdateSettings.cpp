/*
 * Reads and writes the updater's two keys in an install's settings file, storing the failed
 * version as its formatted text and reading it back through ParseClientVersion.
 */
#include "UpdateSettings.h"

#include "Settings.h"

namespace {

constexpr wchar_t kAutoUpdateKey[] = L"AutoUpdate";
constexpr wchar_t kUpdateFailedKey[] = L"UpdateFailed";

}  // namespace

bool AutoUpdateEnabled(const std::wstring& iniPath) {
  // An absent key reads as the empty default, which is not "0", so updates stay on; only the exact
  // text "0" turns them off.
  return ReadIniString(iniPath, kAutoUpdateKey, L"") != L"0";
}

std::optional<ClientVersion> FailedUpdateVersion(const std::wstring& iniPath) {
  const std::wstring text = ReadIniString(iniPath, kUpdateFailedKey, L"");
  std::string narrow;
  for (wchar_t c : text) {
    // Any character beyond ASCII makes the value unreadable as a version instead of being narrowed
    // to another byte.
    if (c > 0x7F) return std::nullopt;
    narrow += static_cast<char>(c);
  }
  return ParseClientVersion(narrow);
}

void RememberFailedUpdate(const std::wstring& iniPath, const ClientVersion& version) {
  WriteIniString(iniPath, kUpdateFailedKey, FormatClientVersion(version));
}
