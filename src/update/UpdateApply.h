#pragma once

#include <string>

#include "ApplyRecord.h"
#include "ClientVersion.h"
#include "StagedBinary.h"
#include "UpdatePlan.h"

// The updater's steps at the start of the installed copy, before any window
// and only while this process holds its install (no client of it runs).
// Every step is logged ("update: ...").

// What the folder holds (reads files and the install's settings file,
// verifies the staged update). The staged binary, when there is one, is
// opened into `binary` and checked through it; it stays held for the apply.
UpdateFiles ReadUpdateFiles(const std::wstring& installDir, const ClientVersion& running, StagedBinary& binary);

// What a start does after the updater's step, once it has let its install go.
enum class StartStep {
  kRunOn,           // go on starting this process
  kStartInstalled,  // qe.exe is another version than this process: start it with this command line, then end
  kStartPrevious,   // the failed version could not be moved aside yet: qe.old.exe runs this session, then end
  kTellNoWayBack,   // the installed version never comes up and there is none to go back to: say so, then end
};

// Carries out the plan. An apply whose file steps fail puts back what was
// there and runs on as the current version; a rollback whose file steps
// fail leaves the record for the next start and has qe.old.exe run this
// session from where it is.
StartStep CarryOutUpdatePlan(const std::wstring& installDir, const UpdateFiles& files, const UpdatePlan& plan,
                             StagedBinary& binary);

// qe.exe -> qe.old.exe (an older qe.old.exe goes), the held staged binary ->
// qe.exe (through its handle, which is then closed), the apply record
// written first; false with everything as it was.
bool ApplyStagedUpdate(const std::wstring& installDir, const ClientVersion& running, const ClientVersion& staged,
                       StagedBinary& binary);
// qe.exe -> update\failed.exe, qe.old.exe -> qe.exe, the failed version
// remembered in the install's settings file; false with everything as it was.
bool RollBackUpdate(const std::wstring& installDir, const ClientVersion& failed);

// The whole rollback of an applied version that did not come up, each step
// logged (`why` says what gave it away): RollBackUpdate, then the record
// goes. False with the files and the record as they were.
bool RollBackAppliedVersion(const std::wstring& installDir, const ApplyRecord& record, const std::wstring& why);

// Starts `exePath` with this process's own command line, showing as this
// process was asked to. False when it could not be started. The started
// process learns how many such hand-overs led to it (HandOversBeforeThis).
bool StartWithSameCommandLine(const std::wstring& exePath);
// How many processes handed over one to the next before this one (0 for a
// start by the player); read once, and not passed on to other programs.
int HandOversBeforeThis();
