/*
 * Checks a manifest's bytes and parses them into an UpdateManifest, rejecting the whole text at
 * its first problem. The text must fit kMaxManifestBytes and be strict UTF-8. It is then read line
 * by line as key=value; each known key has a small parser for its kind of value and may appear
 * once, and unknown keys are passed over. Version, size, sha256 and url must all be present by the
 * end.
 */
#include "UpdateManifest.h"

#include "UtcTime.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte needs `extra` bytes after it. If only the lead and one more byte are left, a
    // three-byte form fails.
    if (bytes.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Worked cases: E0 80 80 decodes to 0, below 0x800, so it is overlong. ED A0 80 decodes to
    // D800, a surrogate. F4 90 80 80 decodes to 110000, past the range.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<uint64_t> ParseSize(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // The cap is checked after each digit, so the value stays within 32 MiB before the next
    // multiply and the product cannot overflow.
    if (value > kMaxUpdateBytes) return std::nullopt;
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case too: the publisher writes lower case only
}

// Takes 64 digits, two per byte, high nibble first; upper-case digits fail.
std::optional<std::array<uint8_t, 32>> ParseSha256(std::string_view text) {
  std::array<uint8_t, 32> digest{};
  if (text.size() != digest.size() * 2) return std::nullopt;
  for (size_t i = 0; i < digest.size(); ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    digest[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return digest;
}

template <size_t N>
std::optional<std::array<uint8_t, N>> ParseHex(std::string_view text) {
  std::array<uint8_t, N> bytes{};
  if (text.size() != N * 2) return std::nullopt;
  for (size_t i = 0; i < N; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return bytes;
}

// 1..maxDigits decimal digits, worth at most `max`.
std::optional<uint64_t> ParseDecimal(std::string_view text, size_t maxDigits, uint64_t max) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

bool IsKeyId(std::string_view text) { return ParseHex<8>(text).has_value(); }

// "id" or "id,id,..." (at most four).
std::optional<std::vector<std::string>> ParseKeyIds(std::string_view text) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view id = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    // An empty field, as from a trailing or doubled comma, fails IsKeyId. The size check comes
    // before the append, so a fifth id fails the whole list.
    if (!IsKeyId(id) || ids.size() == 4) return std::nullopt;
    ids.emplace_back(id);
    if (comma == std::string_view::npos) return ids;
    start = comma + 1;
  }
}

// CR counts as a control character, so a manifest with CRLF line ends is refused; so is a tab.
bool HasControlCharacter(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<UpdateManifest> ParseUpdateManifest(std::string_view bytes) {
  if (bytes.size() > kMaxManifestBytes || !IsUtf8(bytes)) return std::nullopt;
  UpdateManifest manifest;
  bool haveVersion = false, haveSize = false, haveHash = false, haveUrl = false;
  bool haveSerial = false, haveExpires = false, haveRollout = false, haveKey = false, haveNext = false,
       haveRetire = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    // A last line without LF is read like the others; blank lines are skipped.
    start = end + 1;
    if (line.empty()) continue;
    if (HasControlCharacter(line)) return std::nullopt;
    // The key ends at the first '=', so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    // once lets each key through only the first time, so a repeated key fails the whole manifest.
    auto once = [](bool& seen) {
      if (seen) return false;
      seen = true;
      return true;
    };
    if (key == "version") {
      if (!once(haveVersion)) return std::nullopt;
      auto version = ParseClientVersion(value);
      if (!version) return std::nullopt;
      manifest.version = *version;
    } else if (key == "size") {
      if (!once(haveSize)) return std::nullopt;
      auto size = ParseSize(value);
      // Size 0 is refused here; ParseSize has already refused anything over kMaxUpdateBytes.
      if (!size || *size == 0) return std::nullopt;
      manifest.size = *size;
    } else if (key == "sha256") {
      if (!once(haveHash)) return std::nullopt;
      auto digest = ParseSha256(value);
      if (!digest) return std::nullopt;
      manifest.sha256 = *digest;
    } else if (key == "url") {
      if (!once(haveUrl)) return std::nullopt;
      if (value.empty() || value.find(' ') != std::string_view::npos) return std::nullopt;
      manifest.url = std::string(value);
    } else if (key == "serial") {
      // With UINT64_MAX as the limit, only the count of 18 digits bounds the serial.
      manifest.serial = ParseDecimal(value, 18, UINT64_MAX);
      if (!once(haveSerial) || !manifest.serial) return std::nullopt;
    } else if (key == "expires") {
      manifest.expires = ParseUtcTime(value);
      if (!once(haveExpires) || !manifest.expires) return std::nullopt;
    } else if (key == "rollout") {
      const auto rollout = ParseDecimal(value, 3, 100);
      if (!once(haveRollout) || !rollout) return std::nullopt;
      // At most 3 digits and at most 100, so 0..100. A manifest without rollout keeps the default
      // of 100.
      manifest.rollout = static_cast<int>(*rollout);
    } else if (key == "key") {
      if (!once(haveKey) || !IsKeyId(value)) return std::nullopt;
      manifest.keyId = std::string(value);
    } else if (key == "next-key") {
      manifest.nextKey = ParseHex<64>(value);
      if (!once(haveNext) || !manifest.nextKey) return std::nullopt;
    } else if (key == "retire") {
      auto ids = ParseKeyIds(value);
      if (!once(haveRetire) || !ids) return std::nullopt;
      manifest.retire = std::move(*ids);
    }
  }
  // The channel's keys may be missing; only these four are required here.
  if (!haveVersion || !haveSize || !haveHash || !haveUrl) return std::nullopt;
  return manifest;
}
