#pragma once

#include <string>
#include <string_view>

// A stored name as text: UTF-8 when the entry's language-encoding flag
// (general-purpose bit 11) says so, code page 437 otherwise.
std::wstring DecodeEntryName(std::string_view stored, bool utf8);

// Turns a name stored in an archive into a path relative to the folder the
// archive is extracted into, so that no entry can be written outside it:
// drive, UNC and device prefixes, leading separators and every "." and ".."
// component are dropped, trailing dots and spaces of each component too (as
// Windows drops them), separators become "\". Returns an empty name when
// the entry must be skipped: nothing left, a NUL or a character Windows does
// not allow in names, a stream (":"), or a device name (NUL, CON, COM1, ...).
// Applying it twice gives the same result as applying it once.
std::wstring SanitizeEntryName(std::wstring_view name);

// The name as Windows compares names: without regard to case (each
// character mapped to upper case, as the file system's table does).
std::wstring FoldEntryNameCase(std::wstring_view name);
