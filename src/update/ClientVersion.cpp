#include "ClientVersion.h"

#include <windows.h>

#include "ModulePath.h"
#include "VersionBlock.h"
#include "UniqueHandle.h"

std::optional<ClientVersion> ParseClientVersion(std::string_view text) {
  ClientVersion version;
  size_t part = 0;
  size_t pos = 0;
  while (true) {
    uint32_t value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
      if (value > 0xFFFF) return std::nullopt;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    version.parts[part++] = static_cast<uint16_t>(value);
    if (part == version.parts.size()) break;
    if (pos >= text.size() || text[pos] != '.') return std::nullopt;
    ++pos;
  }
  if (pos != text.size()) return std::nullopt;
  return version;
}

std::wstring FormatClientVersion(const ClientVersion& version) {
  std::wstring text;
  for (size_t i = 0; i < version.parts.size(); ++i) {
    if (i) text += L'.';
    text += std::to_wstring(version.parts[i]);
  }
  return text;
}

std::optional<ClientVersion> FileVersionOf(const std::wstring& exePath) {
  // Read from the file itself: the system's version calls may answer for a
  // path with a module this process has loaded from it, which after an
  // update is no longer the file there. Every sharing: it may be running.
  UniqueHandle file(CreateFileW(ExtendedLengthPath(exePath).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  const std::optional<ClientVersion> version = VersionOfOpenFile(file.Get());
  return version;
}
