#pragma once

#include <string>

#include "ApplyRecord.h"
#include "ClientVersion.h"
#include "UpdatePlan.h"

// The updater's steps at the start of the installed copy, before any window
// and only while this process holds its install (no client of it runs).
// Every step is logged ("update: ...").

// What the folder holds (reads files and the install's settings file,
// verifies the staged update).
UpdateFiles ReadUpdateFiles(const std::wstring& installDir, const ClientVersion& running);

enum class UpdateOutcome {
  kRunOn,           // go on starting this process
  kStartInstalled,  // qe.exe is now another version: start it with this command line, then end
};

// Carries out the plan. An apply or rollback whose file steps fail puts back
// what was there and runs on as the current version.
UpdateOutcome CarryOutUpdatePlan(const std::wstring& installDir, const UpdateFiles& files, const UpdatePlan& plan);

// qe.exe -> qe.old.exe (an older qe.old.exe goes), update\qe.exe -> qe.exe,
// the apply record written first; false with everything as it was.
bool ApplyStagedUpdate(const std::wstring& installDir, const ClientVersion& running, const ClientVersion& staged);
// qe.exe -> update\failed.exe, qe.old.exe -> qe.exe, the failed version
// remembered in the install's settings file; false with everything as it was.
bool RollBackUpdate(const std::wstring& installDir, const ClientVersion& failed);

// The whole rollback of an applied version that did not come up, each step
// logged (`why` says what gave it away): RollBackUpdate, then the record
// goes. False with the files and the record as they were.
bool RollBackAppliedVersion(const std::wstring& installDir, const ApplyRecord& record, const std::wstring& why);

// Starts `exePath` with this process's own command line, showing as this
// process was asked to. False when it could not be started.
bool StartWithSameCommandLine(const std::wstring& exePath);
