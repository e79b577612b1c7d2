#pragma once

#include <string>
#include <vector>

// What the command line asks of this start.
struct StartCommand {
  std::wstring command;      // compared exactly: "ns", "-hh", "/s", digits, ...
  unsigned long delayMs = 0;  // delayed start: sleep this long first
};

// The command tail with trailing, then leading, white space removed.
std::wstring TrimCommand(const std::wstring& tail);

// `tail` is the command line without the program name; `argv` is the whole
// command line split (program name first). Two arguments mean a delayed
// start: the first is the command, the second a number of minutes.
StartCommand ParseStartCommand(const std::wstring& tail, const std::vector<std::wstring>& argv);

// True when the text holds only the decimal digits 0-9 (also when empty).
bool IsDecimalDigits(const std::wstring& text);

// Parameters for launching the installed copy: "ns <digits>" when the
// command is digits (a delay in minutes to pass on), else "ns".
std::wstring InstalledCopyParameters(const std::wstring& command);
