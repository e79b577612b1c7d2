#pragma once

#include "CommandLine.h"

// The run started from the install folder: asks, closes the client,
// removes what the list names and this program allows, hands the install
// folder to the copy in %TEMP% and reports. Returns the exit code.
int RunUninstaller(const UninstallerArguments& arguments);

// The copy in %TEMP%: waits for the original, removes the install folder
// and its parent if empty, and says what is left.
int RunFinisher(const UninstallerArguments& arguments);
