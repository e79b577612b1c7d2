#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ClientVersion.h"
#include "HealthWatchdog.h"
#include "InstallLayout.h"
#include "UniqueHandle.h"
#include "UpdateCheck.h"

// The updater as the client sees it, one object for the process, owned by
// the application: its step at the start (apply a staged update, roll back
// one that never came up), the first frame of an applied version, and the
// checks after the first frame. Only the installed copy's own qe.exe takes
// the step at start; only the installed copy (any of its programs: a
// qe.old.exe running for a session too) checks, and only with AutoUpdate
// on (UpdatePolicy). UpdateStart.h says who may touch which file when.
class Updater {
 public:
  // `exePath`: this program's file; its folder is the install. `running`:
  // its version (from the loaded image: after an update its path may name
  // another file) when this run is the installed copy's qe.exe, and only
  // then (not a copy elsewhere, not qe.old.exe started by hand, not an
  // installing run); nullopt takes no step at start.
  Updater(const std::wstring& exePath, std::optional<ClientVersion> running);
  // Stops the checks (cancel, join) and stands a first-frame watch still on
  // down (what it held is closed: call EndFirstFrameWatch before).
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Before the delay of a delayed start and before any window: applies or
  // rolls back while no client of the install runs. True when another
  // program now runs in this one's place (or the player was told the
  // client cannot start): this process must end.
  bool AtStart();

  // Once this process holds its install for its life (`presence`): when
  // qe.exe was replaced meanwhile (another start applied an update), lets
  // the install go and starts it, true: this process must end. Otherwise
  // counts the first start of an applied version and watches for its first
  // frame for `firstFrameDeadlineMs`. The watch holds `presence` while it
  // lasts: a start given up as hung closes it from the watch's thread
  // before it ends the process.
  bool Joined(UniqueHandle& presence, ULONGLONG firstFrameDeadlineMs);
  // This start is the first of a freshly applied version.
  bool FirstStartOfAppliedVersion() const { return m_firstStartOfApplied; }

  // The main window's first frame is on screen: an applied version has
  // come up (unless the watch gave it up already); the watch is over and
  // hands the presence back.
  void FirstFrameShown(UniqueHandle& presence);
  // The process ends before its first frame: a watch still on stands down
  // and hands the presence back, unless its hung path took it (that path
  // ends the process, and is waited for).
  void EndFirstFrameWatch(UniqueHandle& presence);

  // After the first frame and the page area: the first check, on a worker
  // that touches no window. True when the checks began now: the caller then
  // starts its timer for CheckAgain. False when they began before, or when
  // this run does not check at all (no installed copy, AutoUpdate=0, no
  // version block).
  bool StartChecks();
  // The caller's timer, every kUpdateIntervalMs: the next check, unless one
  // is still under way (a long download), which is left to finish.
  void CheckAgain();
  // Cancels a check under way and joins its worker.
  void StopChecks();

 private:
  InstallLayout m_install;
  std::wstring m_exePath;
  std::optional<ClientVersion> m_running;  // only for the installed qe.exe
  bool m_updateFiles = false;  // the update folder held anything at the start
  bool m_firstStartOfApplied = false;
  std::unique_ptr<HealthWatchdog> m_firstFrameWatch;
  std::optional<UpdateCheckOptions> m_checkOptions;
  std::unique_ptr<UpdateWorker> m_checks;
};
