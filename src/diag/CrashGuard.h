#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A crash ends the process quietly instead of showing the system's error
// dialog, and leaves a minidump in the log folder
// (InstallLayout::CrashDumpName, the newest three of the install
// kept, whichever of its clients wrote them) and a line in the log. A CRT call given a bad
// argument fails softly and leaves the same traces.
//
// The dump is written by a thread started here, in advance: the faulting
// thread may have no stack left to write it with.
void InstallCrashGuards();

// Whether a crash leaves a dump (it does unless turned off). A dump's module
// list names the running file; a run whose file name carries the player's
// ids turns dumps off, and its crashes are only logged, with the fault's
// place in the program's own image.
void WriteCrashDumps(bool write);

// A short text (at most kCrashDumpCommentLimit bytes; longer is cut)
// written into every later dump as its comment stream: what the run knows
// of itself, for whoever reads the dump after this build is gone.
inline constexpr size_t kCrashDumpCommentLimit = 480;
void SetCrashDumpComment(const std::string& text);

// Logs the crash the previous run left behind, once.
void LogPreviousCrash();

// The handler set for the CRT's invalid-parameter reports.
void OnInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned int line,
                        uintptr_t reserved);

inline constexpr int kKeptCrashDumps = 3;
