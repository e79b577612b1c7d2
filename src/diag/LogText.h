#pragma once

#include <windows.h>

#include <string>

// What a log line says and how it is written down, as plain values: no
// files, no clock, no threads.

enum class LogLevel { kInfo, kWarn, kError };

// "2026-12-13 04:05:06.789 [4321:1234] INFO  text\r\n" in UTF-8: the process
// and the thread that wrote it (several clients of an install share the
// log). Line breaks in the text become spaces, so every append is one
// whole line.
std::string FormatLogLine(const SYSTEMTIME& localTime, DWORD processId, DWORD threadId, LogLevel level,
                          const std::wstring& text);

// An address as scheme://host/path: the user part, the port stays but the
// query and the fragment go, because they carry the player's ids.
std::wstring AddressForLog(const std::wstring& url);

// A player id cut to its last two characters ("…78"); "" stays "".
std::wstring IdForLog(const std::wstring& id);

// Folder paths compared as the file system does: one spelling per folder.
std::wstring FoldedPath(const std::wstring& path);

// A short stable name for a path, usable inside a kernel object's name.
std::wstring PathTag(const std::wstring& path);
