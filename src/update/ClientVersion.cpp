#include "ClientVersion.h"

#include <windows.h>

#include <vector>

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
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(exePath.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
      infoSize < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD) {
    return std::nullopt;
  }
  ClientVersion version;
  version.parts = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                   LOWORD(info->dwFileVersionLS)};
  return version;
}
