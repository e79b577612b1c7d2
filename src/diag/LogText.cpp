/*
 * Turns events and values into log text, all computed from the arguments alone. FormatLogLine
 * builds a fixed ASCII head (local time, process and thread ids, a padded level name), then
 * appends the text flattened to one line and converted to UTF-8. AddressForLog and IdForLog
 * shorten addresses and ids before they reach a line. FoldedPath and PathTag give each folder path
 * one spelling and one hexadecimal tag; the log falls back on that tag when it names its
 * cross-process lock and the file system gives no file index.
 */
#include "LogText.h"

#include <cstdio>
#include <cwctype>

namespace {
// Names are padded to five characters so the text after them starts in the same column; a value
// outside the enumeration prints as INFO.
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kWarn:
      return "WARN ";
    case LogLevel::kError:
      return "ERROR";
    case LogLevel::kInfo:
    default:
      return "INFO ";
  }
}

// The first call only measures the UTF-8 length; the second fills the string. A failed conversion
// yields size 0 and so an empty string, never partial text.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}
}  // namespace

std::string FormatLogLine(const SYSTEMTIME& t, DWORD processId, DWORD threadId, LogLevel level,
                          const std::wstring& text) {
  char head[80];
  // snprintf truncates rather than overruns if a field were ever wider than expected; the trailing
  // space separates the level from the text.
  std::snprintf(head, sizeof(head), "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu:%lu] %s ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, static_cast<unsigned long>(processId),
                static_cast<unsigned long>(threadId), LevelName(level));
  std::wstring flat = text;
  for (wchar_t& c : flat) {
    // Each such character becomes one space, so "a\r\nb" is written as "a  b".
    if (c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
  }
  return head + Utf8(flat) + "\r\n";
}

std::wstring AddressForLog(const std::wstring& url) {
  // The query and fragment are cut first, so an @ inside them is never taken for a user part.
  const size_t end = url.find_first_of(L"?#");
  std::wstring cut = url.substr(0, end);
  const size_t scheme = cut.find(L"://");
  // Without "://" there is no host part to strip; only the cut at ? or # applies.
  if (scheme == std::wstring::npos) return cut;
  const size_t hostStart = scheme + 3;
  const size_t pathStart = cut.find(L'/', hostStart);
  const size_t at = cut.rfind(L'@', pathStart == std::wstring::npos ? cut.size() : pathStart);
  if (at != std::wstring::npos && at >= hostStart) cut.erase(hostStart, at + 1 - hostStart);
  return cut;
}

std::wstring IdForLog(const std::wstring& id) {
  if (id.empty()) return id;
  // Never the whole id, however short.
  const size_t keep = id.size() > 2 ? 2 : id.size() - 1;
  return L"…" + id.substr(id.size() - keep);
}

std::wstring FoldedPath(const std::wstring& path) {
  std::wstring folded = path;
  // "C:/Games/" folds to "c:\games"; the size limit keeps a root such as "c:\" whole.
  for (wchar_t& c : folded) c = c == L'/' ? L'\\' : static_cast<wchar_t>(towlower(c));
  while (folded.size() > 3 && folded.back() == L'\\') folded.pop_back();
  return folded;
}

std::wstring PathTag(const std::wstring& path) {
  // Hashing the folded path gives spellings that differ only in case, slash direction or trailing
  // separators the same tag.
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : FoldedPath(path)) {
    hash ^= static_cast<unsigned long long>(c);
    hash *= 1099511628211ull;
  }
  wchar_t text[17];
  // Sixteen hex digits and the terminator fill text exactly.
  std::swprintf(text, 17, L"%016llx", hash);
  return text;
}
