#pragma once

#include <string>

// Crash reports as the tests make and read them: a dump left by the probe
// program, the portal's store read back.

// Runs the probe, which installs the client's crash guard and faults two
// calls down (in WriteThroughNowhere), leaving a dump in `logFolder` (with
// trailing backslash). `facts`, when given, are the probe's arguments
// "VERSION BUILD_ID FIRST_START" written into its dump as a client's own.
// True when it ended and a dump is there.
bool LeaveProbeDump(const std::wstring& logFolder, const std::wstring& facts = L"");

// The gzip file's contents; "" when it is none or is cut short.
std::string Gunzip(const std::string& packed);
// The bytes of a text in UTF-16, as a dump holds names.
std::string Utf16Bytes(const std::wstring& text);

// Reports the portal has stored, and one of its files ("report-3.json"),
// read back through /__crashes.
int StoredCrashReports();
std::string StoredCrashFile(const std::wstring& name);
// The value of a field of a stored report's JSON ("" when it has none): the
// portal writes one field a line, as "name": "value".
std::string ReportField(const std::string& json, const std::string& name);
