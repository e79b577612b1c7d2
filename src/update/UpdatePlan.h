#pragma once

#include <optional>
#include <string>

#include "ApplyRecord.h"
#include "ClientVersion.h"

// What a start of the installed copy finds of the updater in its folder.
// Read only by a process that runs the installed qe.exe's version, while it
// holds its install alone (UpdateStart.h): so `running` is also the version
// of the installed qe.exe.
struct UpdateFiles {
  ClientVersion running;                          // this process's own version block
  bool stagedPresent = false;                     // any of update\manifest, manifest.sig, qe.exe
  std::optional<ClientVersion> staged;            // the staged manifest's version, when it still checks
  std::optional<ClientVersion> stagedExeVersion;  // the version block of update\qe.exe
  bool stagedHeld = true;                         // update\qe.exe could be opened for its check and move
  bool recordPresent = false;                     // update\applied exists
  std::optional<ApplyRecord> record;              // and reads as a record
  bool previousExePresent = false;                // qe.old.exe
  bool failedExePresent = false;                  // update\failed.exe
  std::optional<ClientVersion> failedVersion;     // a version that once failed to start here
  bool updatesEnabled = true;                     // the player has not turned updates off
};

enum class UpdateAction {
  kNone,
  kApply,     // the staged qe.exe replaces this one, then starts
  kRollBack,  // qe.old.exe comes back, then starts
  kNoWayBack,  // the applied version never came up and there is nothing to go back to: the player is told
};

// What to do, before any window. The tidying flags come with every action.
struct UpdatePlan {
  UpdateAction action = UpdateAction::kNone;
  bool discardStaged = false;    // remove the staged files (after a successful apply, too)
  bool removeRecord = false;     // remove update\applied
  bool removeFailedExe = false;  // remove update\failed.exe
  std::wstring recordWhy;        // for the log: why the record goes, or why the version is rolled back
  std::wstring stagedWhy;        // for the log: why the staged files go without being applied
  bool operator==(const UpdatePlan&) const = default;
};

// Values in, values out: no file is touched.
//  - A record for the running version that has not been started yet is the
//    start right after an apply: nothing happens (the start is counted once
//    this process holds its install).
//  - A record for the running version that was started once is a version
//    that never showed its first frame (which removes the record): it is
//    rolled back to qe.old.exe. Without qe.old.exe the record stays and
//    each start tells the player that the client must be installed again,
//    instead of starting a version that does not come up.
//  - A record for another version than the running (and installed) one is
//    left over from an apply or a rollback that did not finish, and goes.
//    No apply can be under way: the process holds its install alone.
//  - With updates turned off nothing staged is applied or removed (a
//    rollback still happens).
//  - A staged binary that cannot be held for its check (another program has
//    it open) is left for a later start.
//  - Without a pending record, a staged update is applied only when it still
//    checks, is strictly newer, has not failed here before and its binary
//    carries the manifest's version; otherwise its files go.
UpdatePlan PlanUpdateAtStart(const UpdateFiles& files);
