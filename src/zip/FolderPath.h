#pragma once

#include <string>

// Creates `base` and then every "\"- or "/"-separated prefix of `relative`
// below it, from the shortest; existing folders are left alone. True when
// the whole path exists afterwards.
bool CreateFolderPath(const std::wstring& base, const std::wstring& relative);
