#include "UpdateCheck.h"

#include <cstring>
#include <span>

#include "AppFolders.h"
#include "Deployment.h"
#include "InstallLayout.h"
#include "Log.h"
#include "LogText.h"
#include "StagedUpdate.h"
#include "Text.h"
#include "UpdateAddress.h"
#include "UpdateDecision.h"
#include "UpdateFetch.h"
#include "UpdateFetchLock.h"
#include "UpdateManifest.h"
#include "UpdatePolicy.h"
#include "UpdateSignature.h"
#include "UpdateStage.h"
#include "VersionBlock.h"
#include "UniqueHandle.h"

namespace {

UpdateOutcome OutcomeOf(FetchOutcome failed) {
  return failed == FetchOutcome::kCancelled ? UpdateOutcome::kCancelled : UpdateOutcome::kUnreachable;
}

UpdateOutcome Reject(const InstallLayout& install, const std::wstring& why) {
  DeleteUpdateParts(install);
  LogWarn(L"Update rejected, nothing staged: " + why);
  return UpdateOutcome::kRejected;
}

bool SameUpdate(const UpdateManifest& a, const UpdateManifest& b) {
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
  }
  return L"?";
}

// Decide from what is published, fetch the binary, stage it: each step
// has its own outcome (UpdateDecision, FetchOutcome, StageOutcome), and
// the step that ends the check gives the check's.
UpdateOutcome RunUpdateCheck(const UpdateCheckOptions& options, HANDLE cancel) {
  const InstallLayout install(options.installDir);
  // Read afresh at each check: the player may have turned updates off
  // since, or another start remembered a failed version.
  const UpdatePolicy policy = ReadUpdatePolicy(install);
  if (!policy.autoUpdate) {
    LogInfo(L"Update: turned off by AutoUpdate=0");
    return UpdateOutcome::kTurnedOff;
  }
  const std::span<const uint8_t> key(options.publicKey);

  FetchedFile manifestBytes =
      FetchUpdateFile(options.manifestUrl, kMaxManifestBytes, options.smallDeadlineMs, cancel, L"manifest");
  if (manifestBytes.outcome != FetchOutcome::kFetched) return OutcomeOf(manifestBytes.outcome);
  FetchedFile signature = FetchUpdateFile(SignatureAddress(options.manifestUrl), kMaxSignatureBytes,
                                          options.smallDeadlineMs, cancel, L"signature");
  if (signature.outcome != FetchOutcome::kFetched) return OutcomeOf(signature.outcome);

  const DecidedUpdate decided =
      DecideUpdate(manifestBytes.body, signature.body, key, options.runningVersion, policy.failedVersion);
  switch (decided.decision) {
    case UpdateDecision::kFetch:
      break;
    case UpdateDecision::kRejected:
      return Reject(install, decided.why);
    case UpdateDecision::kUpToDate:
      LogInfo(L"Update: " + decided.why);
      return UpdateOutcome::kUpToDate;
    case UpdateDecision::kFailedBefore:
      LogInfo(L"Update: " + decided.why);
      return UpdateOutcome::kFailedBefore;
  }
  const UpdateManifest& manifest = *decided.manifest;
  const std::wstring version = FormatClientVersion(manifest.version);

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
  if (const auto staged = CheckStagedUpdate(options.installDir, key); staged && SameUpdate(*staged, manifest)) {
    LogInfo(L"Update: " + version + L" is staged already");
    return UpdateOutcome::kAlreadyStaged;
  }
  const auto binaryUrl = ResolveUpdateAddress(options.manifestUrl, Utf8ToWide(manifest.url));
  if (!binaryUrl) return Reject(install, L"the manifest's address of the binary is not http(s)");

  LogInfo(L"Update: fetching " + version + L" (" + std::to_wstring(manifest.size) + L" bytes) from " +
          AddressForLog(*binaryUrl));
  FetchedFile binary = FetchUpdateFile(*binaryUrl, static_cast<size_t>(manifest.size), options.binaryDeadlineMs,
                                       cancel, L"binary");
  if (binary.outcome != FetchOutcome::kFetched) return OutcomeOf(binary.outcome);
  if (const auto why = WhyBinaryDiffers(manifest, binary.body)) return Reject(install, *why);

  FetchedUpdate update{std::move(manifestBytes.body), std::move(signature.body), std::move(binary.body),
                       manifest.sha256};
  if (StageUpdate(install, update, key) != StageOutcome::kStaged) return UpdateOutcome::kRejected;
  LogInfo(L"Update: " + version + L" staged in " + install.UpdateFolder() + L"; it is applied at the next start");
  return UpdateOutcome::kStaged;
}

std::optional<UpdateCheckOptions> OwnUpdateCheckOptions() {
  // The image this process runs, whatever file its path names by now.
  const auto running = RunningImageVersion();
  if (!running) return std::nullopt;
  UpdateCheckOptions options;
  options.manifestUrl = deploy::kUpdateUrl;
  const InstallLayout install = ThisInstall();
  options.installDir = install.Folder();
  options.runningVersion = *running;
  std::memcpy(options.publicKey.data(), BuiltInUpdateKey().data(), options.publicKey.size());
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
  if (m_worker.Started()) return true;
  return m_worker.Start([options = std::move(options), intervalMs, checked = std::move(checked),
                         once](const StopRequest& stop) {
    do {
      const UpdateOutcome outcome = RunUpdateCheck(options, stop.Event());
      if (outcome == UpdateOutcome::kCancelled) break;
      if (checked) checked(outcome);
    } while (!once && !stop.WaitFor(intervalMs));
  });
}
