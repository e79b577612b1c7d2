#pragma once

#include <optional>
#include <string>
#include <vector>

#include "UninstallItems.h"

// Reads "Unist.xml" through the DOM document, as the installer wrote it:
// root "unist", one "Node" per item with "Name" and "Type" children. Every
// Node gives an item; a missing or non-numeric Type gives type -1, which no
// rule accepts. Nothing when the file is missing, empty, too large, not
// XML, has another root or lists no items at all.
std::optional<std::vector<__UNISTINFO>> ReadUnistList(const std::wstring& file);

inline constexpr unsigned long kMaxUnistListBytes = 1024 * 1024;
inline constexpr long kMaxUnistListNodes = 1000;
