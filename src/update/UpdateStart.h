#pragma once

#include <string>

#include "ClientVersion.h"
#include "UpdateApply.h"

// The updater's part of a start of the installed qe.exe.
//
// Who may touch the apply record (update\applied), and when:
//  - a process that holds the install alone (ClaimInstall: no client of it
//    runs), to apply or to roll back, and only when it runs the version that
//    the installed qe.exe holds;
//  - a process running the very version the record names: it marks its
//    first start (only once it holds its install for its life) and removes
//    the record at its first frame.
// A process whose image is not the installed qe.exe's version (qe.exe was
// replaced after it started: a second click while another start applied an
// update) never touches the record: it starts the installed qe.exe with its
// own command line and ends. Its version is read from its loaded image; the
// installed one from the file's bytes (VersionBlock.h).
//
// So the gap between an applying start's end and the new version's start
// loses nothing: the new version's record says "not started" until a
// process of that version holds the install, and a rollback ("started,
// never came up") happens only while no client of the install runs. No
// other start can remove the record meanwhile.

// Under the install held alone: checks that this process runs the installed
// version, then reads, plans and carries out. What to do once the install
// is let go.
StartStep TakeUpdateStepAtStart(const std::wstring& installDir, const ClientVersion& running);

// kStartInstalled when the installed qe.exe holds another version than this
// process runs (and the hand-overs that led here are few: a version block
// read wrongly must not start processes without end); kRunOn otherwise,
// also when the installed file's version cannot be read.
StartStep StepForThisImage(const std::wstring& installDir, const ClientVersion& running);

// Carries out `step` once the install is let go: starts qe.exe or
// qe.old.exe with this process's command line, or tells the player that the
// client must be installed again. True when this process must now end.
bool FinishUpdateStep(const std::wstring& installDir, StartStep step);
