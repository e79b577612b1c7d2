#pragma once

#include <string>

#include "InstallLayout.h"
#include "LogText.h"

// The diagnostic log: InstallLayout::kLogName in a folder of the install, shared by every
// process of that install. An append is one whole line under a named
// mutex, waited for briefly; a log that cannot be written is skipped
// without a word, so logging never changes what the client does.

inline constexpr unsigned long long kLogRotateBytes = 1024 * 1024;

// Where this process logs (a folder, with trailing backslash); "" turns
// logging off. Set once at start-up.
void SetLogFolder(const std::wstring& folder);
std::wstring LogFolder();

// A run that may end having installed nothing holds its lines in memory
// (at most kHeldLogLines) instead of writing them, so that it leaves no
// folder behind. Released, the held lines are written and every later line
// goes straight to the file; with kIfFolderExists they are written only into
// a log folder that is already there, else dropped and logging ends.
inline constexpr size_t kHeldLogLines = 256;
enum class HeldLogRelease { kWrite, kIfFolderExists };
void HoldLog();
void ReleaseHeldLog(HeldLogRelease how);

void LogEvent(LogLevel level, const std::wstring& text);
inline void LogInfo(const std::wstring& text) { LogEvent(LogLevel::kInfo, text); }
inline void LogWarn(const std::wstring& text) { LogEvent(LogLevel::kWarn, text); }
inline void LogError(const std::wstring& text) { LogEvent(LogLevel::kError, text); }

// Appends `line` to the log in `folder` (created when missing), first
// moving a log that would grow past `rotateBytes` to the older file, which
// replaces the one before. False when nothing could be written.
bool AppendLogLine(const std::wstring& folder, const std::string& line, unsigned long long rotateBytes = kLogRotateBytes);
