#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ClientVersion.h"
#include "WorkerThread.h"

// One update check: fetch the manifest (its address carrying the report of
// UpdateReport.h) and its signature (small, short deadline); take it only
// when the install trusts it (UpdateTrust.h: keys, freshness, serial) and
// decide (UpdateDecision.h); only for a strictly higher version than the
// running one, not the one that failed before and out to this install's
// rollout bucket, fetch the binary (UpdateFetch.h) and stage it in the
// install's update folder (UpdateStage.h). Only a higher serial replaces
// what is staged. Anything that does not check is deleted and the reason
// logged. Runs on a worker, never on a window's thread.

inline constexpr DWORD kUpdateSmallDeadlineMs = 30000;      // manifest, signature
inline constexpr DWORD kUpdateBinaryDeadlineMs = 600000;    // up to 32 MiB on a slow line
inline constexpr DWORD kUpdateIntervalMs = 6 * 60 * 60 * 1000;

struct UpdateCheckOptions {
  std::wstring manifestUrl;
  std::wstring installDir;  // its update folder is made here; its settings give the UpdatePolicy at each check
  ClientVersion runningVersion;
  std::array<uint8_t, 64> publicKey{};  // the current key
  std::array<uint8_t, 64> backupKey{};  // the backup key; endorsed keys come from the install's settings
  DWORD smallDeadlineMs = kUpdateSmallDeadlineMs;
  DWORD binaryDeadlineMs = kUpdateBinaryDeadlineMs;
};

enum class UpdateOutcome {
  kStaged,         // a new update is staged
  kAlreadyStaged,  // the same update was staged before: nothing fetched
  kUpToDate,       // the published version is not higher than the running one
  kFailedBefore,   // the published version is the one that failed to start
  kTurnedOff,      // AutoUpdate=0
  kRejected,       // signature, manifest, size or hash did not check: nothing staged
  kUnreachable,    // a fetch failed, ran out of time or was redirected away
  kCancelled,
  kBusy,           // another client of the install was still fetching when the wait ran out
  kNotInRollout,   // released to a share of installs this one is not in (yet)
  kUnwritable,     // the install folder cannot take the download: the next try waits a day
};
const wchar_t* UpdateOutcomeName(UpdateOutcome outcome);

// One check on the calling thread; `cancel` (manual reset, may be null) ends it early.
UpdateOutcome RunUpdateCheck(const UpdateCheckOptions& options, HANDLE cancel);

// The options of the running client: its own version block, its folder and
// settings, the built-in address and key. nullopt when the executable has no
// version block.
std::optional<UpdateCheckOptions> OwnUpdateCheckOptions();

// A worker thread that checks once when started and then every interval,
// until stopped; or, started with StartOnce, checks once and ends, so that
// no thread of ours waits out the hours between checks (the caller's timer
// starts the next one). Stop (also by the destructor) cancels a check under
// way and joins the thread.
class UpdateWorker {
 public:
  UpdateWorker() = default;
  ~UpdateWorker() { Stop(); }
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;

  // `checked`, when given, is called on the worker after each check.
  bool Start(UpdateCheckOptions options, DWORD intervalMs = kUpdateIntervalMs,
             std::function<void(UpdateOutcome)> checked = {});
  // One check on a thread that ends with it. False when a check is still
  // under way (it is left to finish) or the thread cannot start.
  bool StartOnce(UpdateCheckOptions options, std::function<void(UpdateOutcome)> checked = {});
  void Stop() { m_worker.Stop(); }
  // The thread is still at work (a check, or the wait between checks).
  bool Checking() const { return m_worker.Busy(); }

 private:
  bool Launch(UpdateCheckOptions options, DWORD intervalMs, std::function<void(UpdateOutcome)> checked, bool once);

  WorkerThread m_worker;  // its stop request cancels the check and the wait
};
