/*
 * Runs one update check as a chain of steps, each able to end it with its own outcome: policy and
 * retry wait, manifest and signature fetch, trust, decision, fetch lock, comparison with what is
 * staged, address and folder checks, binary fetch and check, staging. State shared with other
 * clients of the install lives in its settings file and update folder, and the fetch lock orders
 * the steps that touch the folder. UpdateWorker runs RunUpdateCheck on a thread, once or in a
 * loop, with the stop event as the cancel handle.
 */
#include "UpdateCheck.h"

#include <vector>

#include "AppFolders.h"
#include "Deployment.h"
#include "InstallLayout.h"
#include "Log.h"
#include "LogText.h"
#include "StagedUpdate.h"
#include "Text.h"
#include "UpdateAddress.h"
#include "UpdateChannel.h"
#include "UpdateChannelState.h"
#include "UpdateDecision.h"
#include "UpdateFetch.h"
#include "UpdateFetchLock.h"
#include "UpdateFolderProbe.h"
#include "UpdateManifest.h"
#include "UpdatePolicy.h"
#include "UpdateReport.h"
#include "UpdateSignature.h"
#include "UpdateStage.h"
#include "UpdateTrust.h"
#include "UtcTime.h"
#include "VersionBlock.h"
#include "UniqueHandle.h"

namespace {

// Callers pass only a failed fetch: cancellation stays cancellation, and every other failure
// counts as unreachable.
UpdateOutcome OutcomeOf(FetchOutcome failed) {
  return failed == FetchOutcome::kCancelled ? UpdateOutcome::kCancelled : UpdateOutcome::kUnreachable;
}

UpdateOutcome Reject(const InstallLayout& install, const std::wstring& why) {
  // Partial update files go first, so nothing half-fetched is left in the update folder; unlike
  // Refuse, no outcome is recorded here.
  DeleteUpdateParts(install);
  LogWarn(L"Update rejected, nothing staged: " + why);
  return UpdateOutcome::kRejected;
}

// A refusal the operator hears of (UpdateReport.h).
UpdateOutcome Refuse(const InstallLayout& install, Refusal refusal, const std::wstring& why,
                     std::optional<ClientVersion> version = std::nullopt) {
  // The refusal is recorded before the deletion, so the next manifest request reports it.
  RecordUpdateOutcome(install.Settings(), {ChannelEvent::kRefused, RefusalName(refusal), version});
  return Reject(install, why);
}

// Said once: the checks a day apart find it so again and again.
UpdateOutcome Unwritable(const InstallLayout& install, const ClientVersion& version) {
  DeleteUpdateParts(install);
  // The previous outcome is read before this one is recorded, so the warning appears only on the
  // first of a run of unwritable checks.
  if (LastUpdateOutcome(install.Settings()).event != ChannelEvent::kUnwritable) {
    LogWarn(L"Update: the install folder " + install.Folder() +
            L" cannot take the download; nothing is fetched, the next try waits a day");
  }
  RecordUpdateOutcome(install.Settings(), {ChannelEvent::kUnwritable, {}, version});
  // The retry time written here makes WaitingAfterUnwritable end the next checks early for a day.
  NoteUnwritableInstall(install.Settings(), UtcNowSeconds());
  return UpdateOutcome::kUnwritable;
}

// A staged update that a manifest of a higher serial does not offer this
// install (a release pulled or halted) goes; the next start would apply it.
void WithdrawStaleStaged(const UpdateCheckOptions& options, const UpdateManifest& taken,
                         const std::vector<RingKey>& keys, HANDLE cancel) {
  // Staged files are first checked without the lock; after the lock is taken they are checked
  // again, since another client may have replaced them during the wait.
  if (!UpdateFolderHoldsFiles(options.installDir)) return;
  const auto staged = CheckStagedUpdate(options.installDir, keys);
  if (!staged || !NewerWordThanStaged(taken, *staged)) return;
  UpdateFetchLock fetchLock(options.installDir);
  // If the lock is not held in time, or the check is cancelled, the staged update stays as it is.
  if (fetchLock.Acquire(cancel, options.smallDeadlineMs) != UpdateFetchLock::Wait::kHeld) return;
  const auto still = CheckStagedUpdate(options.installDir, keys);
  if (!still || !NewerWordThanStaged(taken, *still)) return;
  DiscardStagedUpdate(options.installDir);
  LogInfo(L"Update: the staged update is withdrawn: a manifest of a higher serial no longer offers it here");
}

bool SameUpdate(const UpdateManifest& a, const UpdateManifest& b) {
  // The serial is not compared: a re-signed manifest for the same binary counts as already staged.
  return a.version == b.version && a.size == b.size && a.sha256 == b.sha256;
}

}  // namespace

const wchar_t* UpdateOutcomeName(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kStaged: return L"staged";
    case UpdateOutcome::kAlreadyStaged: return L"already staged";
    case UpdateOutcome::kUpToDate: return L"up to date";
    case UpdateOutcome::kFailedBefore: return L"failed before";
    case UpdateOutcome::kTurnedOff: return L"turned off";
    case UpdateOutcome::kRejected: return L"rejected";
    case UpdateOutcome::kUnreachable: return L"unreachable";
    case UpdateOutcome::kCancelled: return L"cancelled";
    case UpdateOutcome::kBusy: return L"busy";
    case UpdateOutcome::kNotInRollout: return L"not in the rollout";
    case UpdateOutcome::kUnwritable: return L"install folder not writable";
  }
  return L"?";
}

// Take what is published (trust: keys, freshness, serial), decide from it,
// fetch the binary, stage it: each step has its own outcome (ManifestVerdict,
// UpdateDecision, FetchOutcome, StageOutcome), and the step that ends the
// check gives the check's. What the operator hears of (UpdateReport.h) is
// recorded here, between the steps.
UpdateOutcome RunUpdateCheck(const UpdateCheckOptions& options, HANDLE cancel) {
  const InstallLayout install(options.installDir);
  // Read afresh at each check: the player may have turned updates off
  // since, or another start remembered a failed version.
  const UpdatePolicy policy = ReadUpdatePolicy(install);
  if (!policy.autoUpdate) {
    LogInfo(L"Update: turned off by AutoUpdate=0");
    return UpdateOutcome::kTurnedOff;
  }
  const std::wstring settings = install.Settings();
  // Returns before any fetch while the day's wait runs, without recording an outcome.
  if (WaitingAfterUnwritable(settings, UtcNowSeconds())) return UpdateOutcome::kUnwritable;

  // The request tells the operator what runs here and how the last update went.
  const std::wstring manifestUrl =
      WithQuery(options.manifestUrl, ReportQuery(options.runningVersion, LastUpdateOutcome(settings)));
  FetchedFile manifestBytes =
      FetchUpdateFile(manifestUrl, kMaxManifestBytes, options.smallDeadlineMs, cancel, L"manifest");
  if (manifestBytes.outcome != FetchOutcome::kFetched) return OutcomeOf(manifestBytes.outcome);
  // The signature address comes from the bare manifest address, not the one that carries the
  // report query.
  FetchedFile signature = FetchUpdateFile(SignatureAddress(options.manifestUrl), kMaxSignatureBytes,
                                          options.smallDeadlineMs, cancel, L"signature");
  if (signature.outcome != FetchOutcome::kFetched) return OutcomeOf(signature.outcome);

  const ManifestVerdict verdict = TakeFetchedManifest(manifestBytes.body, signature.body, settings, options.backupKey,
                                                      options.publicKey, UtcNowSeconds());
  // A refused manifest stops the check before the keys, the bucket or the staged files are
  // touched.
  if (!verdict.manifest) return Refuse(install, verdict.refusal, verdict.why);
  const std::vector<RingKey> keys = InstallUpdateKeys(settings);

  const DecidedUpdate decided =
      DecideUpdate(*verdict.manifest, options.runningVersion, policy.failedVersion, UpdateBucket(settings));
  // The taken-manifest overload of DecideUpdate always sets manifest, so this dereference holds in
  // every branch.
  const UpdateManifest& manifest = *decided.manifest;
  switch (decided.decision) {
    case UpdateDecision::kFetch:
      break;
    case UpdateDecision::kRejected:  // not given for a taken manifest
      return Reject(install, decided.why);
    case UpdateDecision::kUpToDate:
    case UpdateDecision::kFailedBefore:
    case UpdateDecision::kNotInRollout:
      LogInfo(L"Update: " + decided.why);
      // A manifest that offers nothing here may still remove a staged update that it, with a
      // higher serial, no longer offers.
      WithdrawStaleStaged(options, manifest, keys, cancel);
      return decided.decision == UpdateDecision::kUpToDate       ? UpdateOutcome::kUpToDate
             : decided.decision == UpdateDecision::kFailedBefore ? UpdateOutcome::kFailedBefore
                                                                 : UpdateOutcome::kNotInRollout;
  }
  const std::wstring version = FormatClientVersion(manifest.version);

  // The lock is held until the function returns, across the staged comparison, the binary fetch
  // and staging; the wait uses the long deadline because the holder may be fetching a binary.
  UpdateFetchLock fetchLock(options.installDir);
  switch (fetchLock.Acquire(cancel, options.binaryDeadlineMs)) {
    case UpdateFetchLock::Wait::kHeld:
      break;
    case UpdateFetchLock::Wait::kCancelled:
      return UpdateOutcome::kCancelled;
    case UpdateFetchLock::Wait::kTimedOut:
      LogInfo(L"Update: another client of this install is still fetching; nothing fetched this time");
      return UpdateOutcome::kBusy;
  }
  // Checked only under the lock, so a client that has just staged the same update is seen and
  // nothing is fetched twice.
  if (const auto staged = CheckStagedUpdate(options.installDir, keys)) {
    if (SameUpdate(*staged, manifest)) {
      LogInfo(L"Update: " + version + L" is staged already");
      return UpdateOutcome::kAlreadyStaged;
    }
    // Only a higher serial replaces what is staged, whatever its version:
    // the operator may pull a release for an older one.
    if (!NewerWordThanStaged(manifest, *staged)) {
      LogInfo(L"Update: the staged update stays: " + version + L" comes with no higher serial");
      return UpdateOutcome::kAlreadyStaged;
    }
    LogInfo(L"Update: a manifest of a higher serial replaces the staged update");
  }
  // The binary's address is resolved against the bare manifest address; it is nullopt when not
  // http(s).
  const auto binaryUrl = ResolveUpdateAddress(options.manifestUrl, Utf8ToWide(manifest.url));
  if (!binaryUrl) {
    return Refuse(install, Refusal::kAddress, L"the manifest's address of the binary is not http(s)",
                  manifest.version);
  }
  // Probed before the binary is fetched, so an unwritable folder costs no download.
  if (!UpdateFolderTakesFiles(install)) return Unwritable(install, manifest.version);

  LogInfo(L"Update: fetching " + version + L" (" + std::to_wstring(manifest.size) + L" bytes) from " +
          AddressForLog(*binaryUrl));
  FetchedFile binary = FetchUpdateFile(*binaryUrl, static_cast<size_t>(manifest.size), options.binaryDeadlineMs,
                                       cancel, L"binary");
  if (binary.outcome != FetchOutcome::kFetched) return OutcomeOf(binary.outcome);
  if (const auto why = WhyBinaryDiffers(manifest, binary.body)) {
    // This is the same test WhyBinaryDiffers makes first: a length mismatch is a size refusal,
    // anything else a hash refusal.
    return Refuse(install, binary.body.size() != manifest.size ? Refusal::kSize : Refusal::kHash, *why,
                  manifest.version);
  }

  FetchedUpdate update{std::move(manifestBytes.body), std::move(signature.body), std::move(binary.body),
                       manifest.sha256};
  switch (StageUpdate(install, update, keys)) {
    case StageOutcome::kStaged:
      break;
    case StageOutcome::kUnwritable:
      return Unwritable(install, manifest.version);
    case StageOutcome::kFailed:
      // A failed stage gives rejected, with no outcome recorded here.
      return UpdateOutcome::kRejected;
  }
  // Recorded only once staging has succeeded, so the next report names the staged version.
  RecordUpdateOutcome(settings, {ChannelEvent::kStaged, {}, manifest.version});
  LogInfo(L"Update: " + version + L" staged in " + install.UpdateFolder() + L"; it is applied at the next start");
  return UpdateOutcome::kStaged;
}

std::optional<UpdateCheckOptions> OwnUpdateCheckOptions() {
  // The image this process runs, whatever file its path names by now.
  const auto running = RunningImageVersion();
  // Without the running image's version there is nothing to compare a release with, so there are
  // no options.
  if (!running) return std::nullopt;
  UpdateCheckOptions options;
  options.manifestUrl = deploy::kUpdateUrl;
  const InstallLayout install = ThisInstall();
  options.installDir = install.Folder();
  options.runningVersion = *running;
  options.publicKey = BuiltInCurrentKey();
  options.backupKey = BuiltInBackupKey();
  return options;
}

bool UpdateWorker::Start(UpdateCheckOptions options, DWORD intervalMs, std::function<void(UpdateOutcome)> checked) {
  return Launch(std::move(options), intervalMs, std::move(checked), false);
}

bool UpdateWorker::StartOnce(UpdateCheckOptions options, std::function<void(UpdateOutcome)> checked) {
  if (Checking()) return false;
  Stop();  // the last check's thread has ended: joined at once
  return Launch(std::move(options), INFINITE, std::move(checked), true);
}

bool UpdateWorker::Launch(UpdateCheckOptions options, DWORD intervalMs, std::function<void(UpdateOutcome)> checked,
                          bool once) {
  // A worker already started returns true, and the new options and callback are dropped.
  if (m_worker.Started()) return true;
  return m_worker.Start([options = std::move(options), intervalMs, checked = std::move(checked),
                         once](const StopRequest& stop) {
    // A cancelled check ends the loop without calling the callback; otherwise the loop goes on
    // only when not once and WaitFor returns false after the interval.
    do {
      const UpdateOutcome outcome = RunUpdateCheck(options, stop.Event());
      if (outcome == UpdateOutcome::kCancelled) break;
      if (checked) checked(outcome);
    } while (!once && !stop.WaitFor(intervalMs));
  });
}
