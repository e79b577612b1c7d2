#pragma once

#include <string>
#include <string_view>

// Conversions between the UTF-16 text used throughout and narrow text.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// The system ANSI code page (what plugins and narrow APIs expect).
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// printf-style formatting into a std::wstring.
std::wstring FormatW(const wchar_t* format, ...);
