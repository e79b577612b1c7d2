#pragma once

#include <string>

// Extracts every entry of the archive into `folder` (created with its
// parents when missing). True when the archive was opened and walked,
// whatever happened to single entries.
bool ExtractZipToFolder(const std::wstring& folder, const std::wstring& archivePath);
