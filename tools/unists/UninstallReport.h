#pragma once

#include <string>
#include <vector>

// What an uninstall run achieved, the exit code that tells it, and the
// texts the user reads.

enum UninstallExitCode : int {
  kRemovedAll = 0,     // everything of the install is gone
  kCancelled = 1,      // the user said no; nothing was touched
  kNotAnInstall = 2,   // not started from an install folder; nothing was touched
  kIncomplete = 3,     // something was refused or could not be removed
};

struct UninstallOutcome {
  bool listUnreadable = false;           // "Unist.xml" unreadable: the standard items were used
  std::vector<std::wstring> notRemoved;  // what is still there
  std::vector<std::wstring> refused;     // listed names that are not this install's
};

int ExitCodeOf(const UninstallOutcome& outcome);

std::wstring CaptionText();       // the title of every box
std::wstring ConfirmText();       // asked before anything is removed
std::wstring NotAnInstallText();  // started from somewhere else
std::wstring DoneText();          // everything removed
// What could not be removed or was refused, a few lines per kind; names
// are shown with control characters replaced and overlong ones cut.
std::wstring ReportText(const UninstallOutcome& outcome);
