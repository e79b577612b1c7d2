/*
 * Turns an entry's stored name into a relative Windows path. DecodeEntryName maps the bytes to
 * UTF-16, as UTF-8 or code page 437. SanitizeEntryName then strips every root, splits the rest at
 * either separator, trims trailing dots and spaces from each part, drops parts that end up empty,
 * and joins the rest with backslashes. A NUL, a forbidden character or a device name in any part
 * gives an empty result instead. FoldEntryNameCase gives an uppercase key, so that names can be
 * compared without regard to case.
 */
#include "ZipEntryName.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "Text.h"

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t SkipSeparators(std::wstring_view name, size_t at) {
  while (at < name.size() && IsSeparator(name[at])) ++at;
  return at;
}

// Index after the component that starts at `at` (and its separator).
size_t SkipComponent(std::wstring_view name, size_t at) {
  while (at < name.size() && !IsSeparator(name[at])) ++at;
  // At the end of the name the size itself is returned, so callers never index past it.
  return at < name.size() ? at + 1 : at;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
  }
  return true;
}

// Removes whatever makes the name absolute, repeatedly: "\\?\" and "\\.\"
// (with "UNC\server\share\" after them), "\\server\share\", "X:", and
// leading separators. What follows a drive is a path on that drive, never a
// server: "C://foo/bar" keeps "foo/bar".
std::wstring_view StripRoots(std::wstring_view name) {
  for (;;) {
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
      if (name.size() >= 4 && (name[2] == L'?' || name[2] == L'.') && IsSeparator(name[3])) {
        name.remove_prefix(4);
        // UNC counts only as a whole part: "\\?\UNCX" keeps "UNCX", while "\\?\UNC\srv\sh\x" loses
        // everything up to "x".
        if (StartsWithNoCase(name, L"UNC") && (name.size() == 3 || IsSeparator(name[3]))) {
          size_t at = SkipSeparators(name, 3);
          at = SkipComponent(name, at);  // server
          at = SkipSeparators(name, at);
          name.remove_prefix(SkipComponent(name, at));  // share
        }
      } else {
        // Runs of separators between the parts are skipped too, so "\\\srv\\sh\x" also leaves "x".
        size_t at = SkipSeparators(name, 2);
        at = SkipComponent(name, at);  // server
        at = SkipSeparators(name, at);
        name.remove_prefix(SkipComponent(name, at));  // share
      }
    } else if (name.size() >= 2 && name[1] == L':') {
      // Any character before a colon counts as a drive, and the loop runs again, so "C:D:x" ends
      // as "x".
      name.remove_prefix(2);
      name.remove_prefix(SkipSeparators(name, 0));
    } else if (!name.empty() && IsSeparator(name[0])) {
      name.remove_prefix(SkipSeparators(name, 0));
    } else {
      return name;
    }
  }
}

// Windows drops trailing dots and spaces from every part of a path, so
// "foo.." and "foo" are the same folder; "." and ".." vanish entirely.
std::wstring_view WithoutTrailingDotsAndSpaces(std::wstring_view component) {
  while (!component.empty() && (component.back() == L'.' || component.back() == L' ')) component.remove_suffix(1);
  return component;
}

bool HasForbiddenCharacter(std::wstring_view component) {
  for (wchar_t c : component) {
    // Control characters below 32 and the characters Windows refuses in file names; separators
    // never reach this point.
    if (c < 32 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*')
      return true;
  }
  return false;
}

// Windows opens a device for these names, with or without an extension.
bool IsDeviceName(std::wstring_view component) {
  // The base is what comes before the first dot, with trailing spaces dropped and then uppercased,
  // so "con .txt" and "Nul.tar.gz" both count as devices.
  std::wstring base(component.substr(0, component.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices) {
    if (base == device) return true;
  }
  if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
    const wchar_t digit = base[3];
    // Superscript one to three count as digits here, so "COM²" is refused as well.
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}
}  // namespace

std::wstring SanitizeEntryName(std::wstring_view name) {
  // Empty is the single result for a refused name, and it is also what a name with no part left
  // gives, such as "./..".
  if (name.find(L'\0') != std::wstring_view::npos) return {};
  name = StripRoots(name);

  std::wstring result;
  size_t at = 0;
  while (at < name.size()) {
    const size_t end = SkipComponent(name, at);
    std::wstring_view component = name.substr(at, end - at);
    // The component still carries the separator that SkipComponent stepped over, so it is cut off
    // here.
    if (!component.empty() && IsSeparator(component.back())) component.remove_suffix(1);
    at = end;
    component = WithoutTrailingDotsAndSpaces(component);
    // "." and ".." become empty after trimming and are skipped, so "a/../b" gives "a\b" and no
    // part of the result is "..".
    if (component.empty()) continue;
    if (HasForbiddenCharacter(component) || IsDeviceName(component)) return {};
    if (!result.empty()) result += L'\\';
    result += component;
  }
  return result;
}

std::wstring DecodeEntryName(std::string_view stored, bool utf8) {
  if (utf8) return Utf8ToWide(stored);
  // The upper half of code page 437; the lower half is ASCII.
  static const wchar_t kUpper[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::wstring decoded;
  decoded.reserve(stored.size());
  for (char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    // Each byte maps to exactly one wide character, so the result has as many characters as stored
    // has bytes.
    decoded += byte < 0x80 ? static_cast<wchar_t>(byte) : kUpper[byte - 0x80];
  }
  return decoded;
}

std::wstring FoldEntryNameCase(std::wstring_view name) {
  if (name.empty()) return {};
  // Uppercase mapping keeps the length, so a buffer the size of the input is enough; the returned
  // length trims it if it differs.
  std::wstring folded(name.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                   folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
  if (length <= 0) {
    // Not expected for simple case mapping; ASCII at least still folds.
    folded.assign(name);
    for (wchar_t& c : folded) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return folded;
  }
  folded.resize(static_cast<size_t>(length));
  return folded;
}
