#pragma once

#include <string>

// Appends one UTF-8 line to the file named by QE_TESTBROWSER_JOURNAL, when
// that is set, so that a test can follow the control's events from outside.
void Journal(const std::wstring& line) noexcept;
