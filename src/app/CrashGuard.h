#pragma once

// A crash ends the process quietly instead of showing the system's error
// dialog, and a CRT call given a bad argument fails softly instead of
// aborting.
void InstallCrashGuards();
