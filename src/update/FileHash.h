#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// SHA-256 through the system's CNG hash calls that Windows 7 has
// (BCryptCreateHash, BCryptHashData, BCryptFinishHash).
using Sha256Digest = std::array<uint8_t, 32>;

std::optional<Sha256Digest> Sha256Of(std::span<const uint8_t> bytes);
// The digest of a whole file; nullopt when it cannot be read or holds more
// than maxBytes.
std::optional<Sha256Digest> Sha256OfFile(const std::wstring& path, uint64_t maxBytes);
// The same through an open handle (read access), from the file's start.
std::optional<Sha256Digest> Sha256OfOpenFile(HANDLE file, uint64_t maxBytes);
