#include "UpdateSettings.h"

#include "AppFolders.h"
#include "Product.h"
#include "Settings.h"

namespace {

constexpr wchar_t kAutoUpdateKey[] = L"AutoUpdate";
constexpr wchar_t kUpdateFailedKey[] = L"UpdateFailed";

std::wstring OwnIniPath() { return GetExeFolder() + product::kIniName; }

}  // namespace

bool AutoUpdateEnabled(const std::wstring& iniPath) {
  return ReadIniString(iniPath, kAutoUpdateKey, L"") != L"0";
}
bool AutoUpdateEnabled() { return AutoUpdateEnabled(OwnIniPath()); }

std::optional<ClientVersion> FailedUpdateVersion(const std::wstring& iniPath) {
  const std::wstring text = ReadIniString(iniPath, kUpdateFailedKey, L"");
  std::string narrow;
  for (wchar_t c : text) {
    if (c > 0x7F) return std::nullopt;
    narrow += static_cast<char>(c);
  }
  return ParseClientVersion(narrow);
}
std::optional<ClientVersion> FailedUpdateVersion() { return FailedUpdateVersion(OwnIniPath()); }

void RememberFailedUpdate(const std::wstring& iniPath, const ClientVersion& version) {
  WriteIniString(iniPath, kUpdateFailedKey, FormatClientVersion(version));
}
void RememberFailedUpdate(const ClientVersion& version) { RememberFailedUpdate(OwnIniPath(), version); }
