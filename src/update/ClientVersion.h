#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A client's version as its version block holds it: four parts, compared
// from the first.
struct ClientVersion {
  std::array<uint16_t, 4> parts{};
  auto operator<=>(const ClientVersion&) const = default;
};

// "a.b.c.d", each part decimal digits worth 0..65535; anything else
// (signs, spaces, a fifth part, an empty part) is nullopt.
std::optional<ClientVersion> ParseClientVersion(std::string_view text);
std::wstring FormatClientVersion(const ClientVersion& version);
// The file version of an executable's version block; nullopt when the file
// has none or cannot be read.
std::optional<ClientVersion> FileVersionOf(const std::wstring& exePath);
