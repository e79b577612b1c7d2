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
#include "InstallLayout.h"
#include "ModulePath.h"
#include "StagedUpdate.h"
#include "Text.h"
#include "UpdateAddress.h"
#include "UpdateFetchLock.h"
#include "UpdateManifest.h"
#include "UpdateSettings.h"
#include "UpdateSignature.h"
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
  const std::wstring path = JoinPath(folder, name);
  return part ? InstallLayout::PartOf(path) : path;
}

void DeleteParts(const std::wstring& folder) {
  for (const wchar_t* name : {InstallLayout::kStagedManifestName, InstallLayout::kStagedSignatureName,
                              InstallLayout::kStagedExeName}) {
    DeleteFileW(ExtendedLengthPath(Join(folder, name, true)).c_str());
  }
}

UpdateOutcome Reject(const std::wstring& folder, const std::wstring& why) {
  DeleteParts(folder);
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

UpdateOutcome RunUpdateCheck(const UpdateCheckOptions& options, HANDLE cancel) {
  if (!AutoUpdateEnabled(options.iniPath)) {
    LogInfo(L"Update: turned off by AutoUpdate=0");
    return UpdateOutcome::kTurnedOff;
  }
  const std::wstring folder = UpdateFolder(options.installDir);
  const std::span<const uint8_t> key(options.publicKey);

  Fetched manifestBytes =
      Fetch(options.manifestUrl, kMaxManifestBytes, options.smallDeadlineMs, cancel, L"manifest");
  if (manifestBytes.failure) return *manifestBytes.failure;
  const std::wstring signatureUrl = SignatureAddress(options.manifestUrl);
  Fetched signature = Fetch(signatureUrl, kMaxSignatureBytes, options.smallDeadlineMs, cancel, L"signature");
  if (signature.failure) return *signature.failure;
  if (!VerifyUpdateSignature(manifestBytes.body, signature.body, key)) {
    return Reject(folder, L"the manifest's signature does not check against the built-in key");
  }
  const auto manifest = ParseUpdateManifest(manifestBytes.body);
  if (!manifest) return Reject(folder, L"the signed manifest is not valid");
  const std::wstring version = FormatClientVersion(manifest->version);
  if (manifest->version <= options.runningVersion) {
    LogInfo(L"Update: " + version + L" published, " + FormatClientVersion(options.runningVersion) +
            L" running: nothing to fetch");
    return UpdateOutcome::kUpToDate;
  }
  if (FailedUpdateVersion(options.iniPath) == manifest->version) {
    LogInfo(L"Update: " + version + L" failed to start before; not fetched again");
    return UpdateOutcome::kFailedBefore;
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
  if (const auto staged = CheckStagedUpdate(options.installDir, key); staged && SameUpdate(*staged, *manifest)) {
    LogInfo(L"Update: " + version + L" is staged already");
    return UpdateOutcome::kAlreadyStaged;
  }
  const auto binaryUrl = ResolveUpdateAddress(options.manifestUrl, Utf8ToWide(manifest->url));
  if (!binaryUrl) return Reject(folder, L"the manifest's address of the binary is not http(s)");

  LogInfo(L"Update: fetching " + version + L" (" + std::to_wstring(manifest->size) + L" bytes) from " +
          AddressForLog(*binaryUrl));
  Fetched binary = Fetch(*binaryUrl, static_cast<size_t>(manifest->size), options.binaryDeadlineMs, cancel,
                         L"binary");
  if (binary.failure) return *binary.failure;
  if (binary.body.size() != manifest->size) {
    return Reject(folder, L"the binary holds " + std::to_wstring(binary.body.size()) + L" bytes, the manifest says " +
                              std::to_wstring(manifest->size));
  }
  const auto digest =
      Sha256Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(binary.body.data()), binary.body.size()));
  if (!digest || *digest != manifest->sha256) return Reject(folder, L"the binary's SHA-256 differs from the manifest's");

  // On disk under ".part" names, read back and checked, then renamed: the
  // binary first and the manifest last, so that a start in between finds
  // no manifest that vouches for a file that is not there yet.
  CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr);
  DeleteParts(folder);
  if (!WriteWholeFile(Join(folder, InstallLayout::kStagedExeName, true), binary.body) ||
      !WriteWholeFile(Join(folder, InstallLayout::kStagedSignatureName, true), signature.body) ||
      !WriteWholeFile(Join(folder, InstallLayout::kStagedManifestName, true), manifestBytes.body)) {
    return Reject(folder, L"the update folder " + folder + L" could not be written");
  }
  binary.body.clear();
  binary.body.shrink_to_fit();
  if (Sha256OfFile(Join(folder, InstallLayout::kStagedExeName, true), kMaxUpdateBytes) != manifest->sha256) {
    return Reject(folder, L"the binary written to disk does not read back as downloaded");
  }
  DeleteFileW(ExtendedLengthPath(Join(folder, InstallLayout::kStagedManifestName, false)).c_str());
  for (const wchar_t* name : {InstallLayout::kStagedExeName, InstallLayout::kStagedSignatureName,
                              InstallLayout::kStagedManifestName}) {
    if (!MoveFileExW(ExtendedLengthPath(Join(folder, name, true)).c_str(),
                     ExtendedLengthPath(Join(folder, name, false)).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DiscardStagedUpdate(options.installDir);
      LogWarn(L"Update: " + std::wstring(name) + L" could not take its name; nothing staged");
      return UpdateOutcome::kRejected;
    }
  }
  if (!CheckStagedUpdate(options.installDir, key)) {
    DiscardStagedUpdate(options.installDir);
    LogWarn(L"Update: the staged files did not check after renaming; nothing staged");
    return UpdateOutcome::kRejected;
  }
  LogInfo(L"Update: " + version + L" staged in " + folder + L"; it is applied at the next start");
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
  options.iniPath = install.Settings();
  options.runningVersion = *running;
  std::memcpy(options.publicKey.data(), BuiltInUpdateKey().data(), options.publicKey.size());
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
