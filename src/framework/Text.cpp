/*
 * Converts between UTF-16 and UTF-8 or ANSI text with the system conversion calls, and formats
 * printf-style text into a wide string. Each conversion makes two passes: the first measures the
 * result and the second writes into a string of exactly that size. Empty input returns an empty
 * string without calling the system.
 */
#include "Text.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

namespace {
std::wstring ToWide(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  // The first pass passes no buffer and returns the length in characters. No terminator is
  // counted, because an explicit length is given.
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

std::string ToNarrow(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                      nullptr);
  return result;
}
}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::wstring_view text) { return ToNarrow(CP_UTF8, text); }
std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }
std::string WideToAnsi(std::wstring_view text) { return ToNarrow(CP_ACP, text); }

std::wstring FormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The length is measured on a copy because measuring consumes the argument list, and the
  // original is still needed for the write.
  const int length = _vscwprintf(format, copy);
  va_end(copy);
  std::wstring result;
  if (length > 0) {
    // One extra character leaves room for the terminator that _vsnwprintf writes.
    result.resize(static_cast<size_t>(length) + 1);
    _vsnwprintf(result.data(), result.size(), format, args);
    // The terminator is trimmed off, so the size equals the formatted length. Zero or error
    // lengths leave the result empty.
    result.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return result;
}
