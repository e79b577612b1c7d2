/*
 * Turns an archive entry's name into a relative path of backslash-joined components, or into an
 * empty string when the name is refused. Absolute prefixes are stripped first, then each component
 * is checked: empty ones and ones of only dots and spaces are dropped, and a control or reserved
 * character or a device name refuses the whole name. Example: "C:\a/./b" loses "C:" and "\", keeps
 * "a", drops ".", keeps "b", and gives "a\b".
 */
#include "ZipEntryName.h"

#include <cwctype>
#include <vector>

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t SkipSeparators(std::wstring_view name, size_t at) {
  while (at < name.size() && IsSeparator(name[at])) ++at;
  return at;
}

// Index after the component that starts at `at` (and its separator).
size_t SkipComponent(std::wstring_view name, size_t at) {
  while (at < name.size() && !IsSeparator(name[at])) ++at;
  // The index returned includes the separator, so SanitizeEntryName removes a trailing separator
  // from each component.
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
// leading separators.
std::wstring_view StripRoots(std::wstring_view name) {
  for (;;) {
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
      // "\\?\UNC\srv\share\x" loses "\\?\", then "UNC\srv\share\", leaving "x"; the loop then
      // strips any prefix that follows.
      if (name.size() >= 4 && (name[2] == L'?' || name[2] == L'.') && IsSeparator(name[3])) {
        name.remove_prefix(4);
        // "UNC" counts only as a whole component, so "UNCx" stays.
        if (StartsWithNoCase(name, L"UNC") && (name.size() == 3 || IsSeparator(name[3]))) {
          size_t at = SkipSeparators(name, 3);
          at = SkipComponent(name, at);  // server
          at = SkipSeparators(name, at);
          name.remove_prefix(SkipComponent(name, at));  // share
        }
      } else {
        size_t at = SkipSeparators(name, 2);
        at = SkipComponent(name, at);  // server
        at = SkipSeparators(name, at);
        name.remove_prefix(SkipComponent(name, at));  // share
      }
    } else if (name.size() >= 2 && name[1] == L':') {
      name.remove_prefix(2);
    } else if (!name.empty() && IsSeparator(name[0])) {
      name.remove_prefix(SkipSeparators(name, 0));
    } else {
      return name;
    }
  }
}

bool IsDotsAndSpaces(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c != L'.' && c != L' ') return false;
  }
  return true;
}

bool HasForbiddenCharacter(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c < 32 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*')
      return true;
  }
  return false;
}

// Windows opens a device for these names, with or without an extension.
bool IsDeviceName(std::wstring_view component) {
  // Only the part before the first dot counts, with trailing spaces trimmed: "nul.txt" and "Con
  // .log" both match.
  std::wstring base(component.substr(0, component.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices) {
    if (base == device) return true;
  }
  // A single digit 0 to 9 or a superscript one, two or three; "COM10" is five characters and
  // passes.
  if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}
}  // namespace

std::wstring SanitizeEntryName(std::wstring_view name) {
  // An embedded NUL refuses the name outright.
  if (name.find(L'\0') != std::wstring_view::npos) return {};
  name = StripRoots(name);

  std::wstring result;
  size_t at = 0;
  while (at < name.size()) {
    const size_t end = SkipComponent(name, at);
    std::wstring_view component = name.substr(at, end - at);
    if (!component.empty() && IsSeparator(component.back())) component.remove_suffix(1);
    at = end;
    // ".." is dropped rather than followed, so "a/../b" becomes "a\b" and never climbs.
    if (component.empty() || IsDotsAndSpaces(component)) continue;
    // An empty result means refusal, but a name with nothing left after stripping, such as "C:\",
    // also gives empty.
    if (HasForbiddenCharacter(component) || IsDeviceName(component)) return {};
    if (!result.empty()) result += L'\\';
    result += component;
  }
  return result;
}
