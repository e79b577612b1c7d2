#pragma once

#include <string>

// A file downloaded with a web browser carries the web's mark, the
// alternate data stream "Zone.Identifier"; copying the file copies the
// mark. A program started from a marked file is checked or warned about
// at every start (the attachment check on Windows 7, SmartScreen on 10 and
// 11), so the installed copy must not keep the download's mark.

// The stream that holds `file`'s mark: "<file>:Zone.Identifier".
std::wstring WebMarkStream(const std::wstring& file);

// Removes `file`'s mark. True when the file has none afterwards (also when
// it never had one).
bool RemoveWebMark(const std::wstring& file);
