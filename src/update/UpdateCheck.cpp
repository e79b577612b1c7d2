#include "UpdateCheck.h"

#include <cstring>
#include <span>
#include <string_view>

#include "AppFolders.h"
#include "Deployment.h"
#include "FileHash.h"
#include "HttpClient.h"
#include "Log.h"
#include "LogText.h"
#include "ModulePath.h"
#include "Product.h"
#include "StagedUpdate.h"
#include "Text.h"
#include "UpdateAddress.h"
#include "UpdateChannel.h"
#include "UpdateChannelState.h"
#include "UpdateFetchLock.h"
#include "UpdateFolderProbe.h"
#include "UpdateManifest.h"
#include "UpdateReport.h"
#include "UpdateSettings.h"
#include "UpdateSignature.h"
#include "UpdateTrust.h"
#include "UtcTime.h"
#include "VersionBlock.h"

namespace {

const wchar_t* FetchFailure(int result) {
  switch (result) {
    case CHttpClient::kTimedOut: return L"ran out of time";
    case CHttpClient::kHttpStatus: return L"got an error status";
    case CHttpClient::kCancelled: return L"was cancelled";
    default: return L"failed (no answer, cut short, past its cap or redirected to another origin)";
  }
}

// One fetch with the updater's caps; the body, or the outcome to report.
struct Fetched {
  std::string body;
  std::optional<UpdateOutcome> failure;
};

Fetched Fetch(const std::wstring& url, size_t cap, DWORD deadlineMs, HANDLE cancel, const wchar_t* what) {
  CHttpClient http;
  http.SetTimeout(deadlineMs);
  http.SetDeadline(deadlineMs);
  http.SetBodyCap(cap);
  http.FollowSameOriginRedirectsOnly(true);
  http.SetStateless(true);  // the player's cookies are no business of the update server
  if (cancel) http.SetCancelEvent(cancel);
  Fetched fetched;
  const int result = http.GetBytes(url, fetched.body);
  if (result != CHttpClient::kOk) {
    fetched.body.clear();
    std::wstring line = L"Update: the " + std::wstring(what) + L" from " + AddressForLog(url) + L" " +
                        FetchFailure(result);
    if (result == CHttpClient::kHttpStatus) line += L" " + std::to_wstring(http.Status());
    LogWarn(line);
    fetched.failure = result == CHttpClient::kCancelled ? UpdateOutcome::kCancelled : UpdateOutcome::kUnreachable;
  }
  return fetched;
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  if (!ok) DeleteFileW(ExtendedLengthPath(path).c_str());
  return ok;
}

std::wstring Join(const std::wstring& folder, const wchar_t* name, bool part) {
  return folder + L'\\' + name + (part ? kPartSuffix : L"");
}

void DeleteParts(const std::wstring& folder) {
  for (const wchar_t* name : {kStagedManifestName, kStagedSignatureName, kStagedBinaryName}) {
    DeleteFileW(ExtendedLengthPath(Join(folder, name, true)).c_str());
  }
}

UpdateOutcome Reject(const std::wstring& folder, const std::wstring& why) {
  DeleteParts(folder);
  LogWarn(L"Update rejected, nothing staged: " + why);
  return UpdateOutcome::kRejected;
}

// A refusal the operator hears of (UpdateReport.h).
UpdateOutcome Refuse(const UpdateCheckOptions& options, Refusal refusal, const std::wstring& why,
                     std::optional<ClientVersion> version = std::nullopt) {
  RecordUpdateOutcome(options.iniPath, {ChannelEvent::kRefused, RefusalName(refusal), version});
  return Reject(UpdateFolder(options.installDir), why);
}

// Said once: the checks a day apart find it so again and again.
UpdateOutcome Unwritable(const UpdateCheckOptions& options, const ClientVersion& version) {
  DeleteParts(UpdateFolder(options.installDir));
  if (LastUpdateOutcome(options.iniPath).event != ChannelEvent::kUnwritable) {
    LogWarn(L"Update: the install folder " + options.installDir +
            L" cannot take the download; nothing is fetched, the next try waits a day");
  }
  RecordUpdateOutcome(options.iniPath, {ChannelEvent::kUnwritable, {}, version});
  NoteUnwritableInstall(options.iniPath, UtcNowSeconds());
  return UpdateOutcome::kUnwritable;
}

// A staged update that a manifest of a higher serial does not offer this
// install (a release pulled or halted) goes; the next start would apply it.
void WithdrawStaleStaged(const UpdateCheckOptions& options, const UpdateManifest& taken,
                         const std::vector<RingKey>& keys, HANDLE cancel) {
  if (!UpdateFolderHoldsFiles(options.installDir)) return;
  const auto staged = CheckStagedUpdate(options.installDir, keys);
  if (!staged || !NewerWordThanStaged(taken, *staged)) return;
  UpdateFetchLock fetchLock(options.installDir);
  if (fetchLock.Acquire(cancel, options.smallDeadlineMs) != UpdateFetchLock::Wait::kHeld) return;
  const auto still = CheckStagedUpdate(options.installDir, keys);
  if (!still || !NewerWordThanStaged(taken, *still)) return;
  DiscardStagedUpdate(options.installDir);
  LogInfo(L"Update: the staged update is withdrawn: a manifest of a higher serial no longer offers it here");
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
    case UpdateOutcome::kNotInRollout: return L"not in the rollout";
    case UpdateOutcome::kUnwritable: return L"install folder not writable";
  }
  return L"?";
}

UpdateOutcome RunUpdateCheck(const UpdateCheckOptions& options, HANDLE cancel) {
  if (!AutoUpdateEnabled(options.iniPath)) {
    LogInfo(L"Update: turned off by AutoUpdate=0");
    return UpdateOutcome::kTurnedOff;
  }
  if (WaitingAfterUnwritable(options.iniPath, UtcNowSeconds())) return UpdateOutcome::kUnwritable;
  const std::wstring folder = UpdateFolder(options.installDir);

  // The request tells the operator what runs here and how the last update went.
  const std::wstring manifestUrl =
      WithQuery(options.manifestUrl, ReportQuery(options.runningVersion, LastUpdateOutcome(options.iniPath)));
  Fetched manifestBytes = Fetch(manifestUrl, kMaxManifestBytes, options.smallDeadlineMs, cancel, L"manifest");
  if (manifestBytes.failure) return *manifestBytes.failure;
  const std::wstring signatureUrl = SignatureAddress(options.manifestUrl);
  Fetched signature = Fetch(signatureUrl, kMaxSignatureBytes, options.smallDeadlineMs, cancel, L"signature");
  if (signature.failure) return *signature.failure;
  const ManifestVerdict verdict = TakeFetchedManifest(manifestBytes.body, signature.body, options.iniPath,
                                                      options.backupKey, options.publicKey, UtcNowSeconds());
  if (!verdict.manifest) return Refuse(options, verdict.refusal, verdict.why);
  const UpdateManifest& manifest = *verdict.manifest;
  const std::vector<RingKey> keys = InstallUpdateKeys(options.iniPath);
  const std::wstring version = FormatClientVersion(manifest.version);
  std::optional<UpdateOutcome> notHere;
  if (manifest.version <= options.runningVersion) {
    LogInfo(L"Update: " + version + L" published, " + FormatClientVersion(options.runningVersion) +
            L" running: nothing to fetch");
    notHere = UpdateOutcome::kUpToDate;
  } else if (FailedUpdateVersion(options.iniPath) == manifest.version) {
    LogInfo(L"Update: " + version + L" failed to start before; not fetched again");
    notHere = UpdateOutcome::kFailedBefore;
  } else if (!InRollout(UpdateBucket(options.iniPath).value_or(99), manifest.rollout)) {
    LogInfo(L"Update: " + version + L" is not out to this install yet (rollout)");
    notHere = UpdateOutcome::kNotInRollout;
  }
  if (notHere) {
    WithdrawStaleStaged(options, manifest, keys, cancel);
    return *notHere;
  }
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
  const auto binaryUrl = ResolveUpdateAddress(options.manifestUrl, Utf8ToWide(manifest.url));
  if (!binaryUrl) {
    return Refuse(options, Refusal::kAddress, L"the manifest's address of the binary is not http(s)", manifest.version);
  }
  if (!UpdateFolderTakesFiles(folder)) return Unwritable(options, manifest.version);

  LogInfo(L"Update: fetching " + version + L" (" + std::to_wstring(manifest.size) + L" bytes) from " +
          AddressForLog(*binaryUrl));
  Fetched binary = Fetch(*binaryUrl, static_cast<size_t>(manifest.size), options.binaryDeadlineMs, cancel,
                         L"binary");
  if (binary.failure) return *binary.failure;
  if (binary.body.size() != manifest.size) {
    return Refuse(options, Refusal::kSize,
                  L"the binary holds " + std::to_wstring(binary.body.size()) + L" bytes, the manifest says " +
                      std::to_wstring(manifest.size),
                  manifest.version);
  }
  const auto digest =
      Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(binary.body.data()), binary.body.size()));
  if (!digest || *digest != manifest.sha256) {
    return Refuse(options, Refusal::kHash, L"the binary's SHA-256 differs from the manifest's", manifest.version);
  }

  // On disk under ".part" names, read back and checked, then renamed: the
  // binary first and the manifest last, so that a start in between finds
  // no manifest that vouches for a file that is not there yet.
  CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr);
  DeleteParts(folder);
  if (!WriteWholeFile(Join(folder, kStagedBinaryName, true), binary.body) ||
      !WriteWholeFile(Join(folder, kStagedSignatureName, true), signature.body) ||
      !WriteWholeFile(Join(folder, kStagedManifestName, true), manifestBytes.body)) {
    return Unwritable(options, manifest.version);
  }
  binary.body.clear();
  binary.body.shrink_to_fit();
  if (Sha256OfFile(Join(folder, kStagedBinaryName, true), kMaxUpdateBytes) != manifest.sha256) {
    return Reject(folder, L"the binary written to disk does not read back as downloaded");
  }
  DeleteFileW(ExtendedLengthPath(Join(folder, kStagedManifestName, false)).c_str());
  for (const wchar_t* name : {kStagedBinaryName, kStagedSignatureName, kStagedManifestName}) {
    if (!MoveFileExW(ExtendedLengthPath(Join(folder, name, true)).c_str(),
                     ExtendedLengthPath(Join(folder, name, false)).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DiscardStagedUpdate(options.installDir);
      LogWarn(L"Update: " + std::wstring(name) + L" could not take its name; nothing staged");
      return UpdateOutcome::kRejected;
    }
  }
  if (!CheckStagedUpdate(options.installDir, keys)) {
    DiscardStagedUpdate(options.installDir);
    LogWarn(L"Update: the staged files did not check after renaming; nothing staged");
    return UpdateOutcome::kRejected;
  }
  RecordUpdateOutcome(options.iniPath, {ChannelEvent::kStaged, {}, manifest.version});
  LogInfo(L"Update: " + version + L" staged in " + folder + L"; it is applied at the next start");
  return UpdateOutcome::kStaged;
}

std::optional<UpdateCheckOptions> OwnUpdateCheckOptions() {
  // The image this process runs, whatever file its path names by now.
  const auto running = RunningImageVersion();
  if (!running) return std::nullopt;
  UpdateCheckOptions options;
  options.manifestUrl = deploy::kUpdateUrl;
  options.installDir = GetExeFolder();
  options.iniPath = GetExeFolder() + product::kIniName;
  options.runningVersion = *running;
  options.publicKey = BuiltInCurrentKey();
  options.backupKey = BuiltInBackupKey();
  return options;
}

UpdateWorker::~UpdateWorker() { Stop(); }

bool UpdateWorker::Start(UpdateCheckOptions options, DWORD intervalMs, std::function<void(UpdateOutcome)> checked) {
  return Launch(std::move(options), intervalMs, std::move(checked), false);
}

bool UpdateWorker::StartOnce(UpdateCheckOptions options, std::function<void(UpdateOutcome)> checked) {
  if (Checking()) return false;
  Stop();  // the last check's thread has ended: joined at once
  return Launch(std::move(options), INFINITE, std::move(checked), true);
}

bool UpdateWorker::Checking() const { return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT; }

bool UpdateWorker::Launch(UpdateCheckOptions options, DWORD intervalMs, std::function<void(UpdateOutcome)> checked,
                          bool once) {
  if (m_thread) return true;
  m_options = std::move(options);
  m_intervalMs = intervalMs;
  m_once = once;
  m_checked = std::move(checked);
  if (!m_stop) m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stop) return false;
  ResetEvent(m_stop);
  m_thread = CreateThread(nullptr, 0, &UpdateWorker::Run, this, 0, nullptr);
  return m_thread != nullptr;
}

void UpdateWorker::Stop() {
  if (m_thread) {
    SetEvent(m_stop);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  if (m_stop) {
    CloseHandle(m_stop);
    m_stop = nullptr;
  }
}

DWORD WINAPI UpdateWorker::Run(void* param) {
  auto* self = static_cast<UpdateWorker*>(param);
  do {
    const UpdateOutcome outcome = RunUpdateCheck(self->m_options, self->m_stop);
    if (outcome == UpdateOutcome::kCancelled) break;
    if (self->m_checked) self->m_checked(outcome);
  } while (!self->m_once && WaitForSingleObject(self->m_stop, self->m_intervalMs) == WAIT_TIMEOUT);
  return 0;
}
