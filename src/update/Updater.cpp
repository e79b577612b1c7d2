#include "Updater.h"

#include "FileNames.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "StagedUpdate.h"
#include "UpdateHealth.h"
#include "UpdatePolicy.h"
#include "UpdateStart.h"
#include "UpdateWatchdog.h"

Updater::Updater(const std::wstring& exePath, std::optional<ClientVersion> running)
    : m_install(FolderOf(exePath)), m_exePath(exePath), m_running(running) {}

Updater::~Updater() {
  StopChecks();
  m_firstFrameWatch.reset();
}

bool Updater::AtStart() {
  // An empty update folder has nothing to apply, roll back or count: one
  // look at it, and the start goes on.
  m_updateFiles = m_running && UpdateFolderHoldsFiles(m_install.Folder());
  if (!m_updateFiles) return false;
  UniqueHandle claim;
  if (!ClaimInstall(m_exePath, claim)) return false;  // a running client: nothing changes under it
  const StartStep step = TakeUpdateStepAtStart(m_install.Folder(), *m_running);
  // Released before anything else starts, so that it can claim the install.
  claim.Reset();
  return FinishUpdateStep(m_install.Folder(), step);
}

bool Updater::Joined(UniqueHandle& presence, ULONGLONG firstFrameDeadlineMs) {
  if (!m_running) return false;
  // A start that found the install held at its step (another start was
  // applying) may hold it now with qe.exe replaced meanwhile.
  if (StepForThisImage(m_install.Folder(), *m_running) == StartStep::kStartInstalled) {
    LeaveInstall(m_exePath, presence);
    return FinishUpdateStep(m_install.Folder(), StartStep::kStartInstalled);
  }
  if (!m_updateFiles) return false;
  // Right before the window: a delay or an install is never counted.
  if (const std::optional<ApplyRecord> applied = NoteUpdateStart(m_install.Folder(), *m_running)) {
    m_firstStartOfApplied = true;
    m_firstFrameWatch = WatchAppliedVersionStart(m_install.Folder(), *applied, presence, firstFrameDeadlineMs);
  }
  return false;
}

void Updater::FirstFrameShown(UniqueHandle& presence) {
  // Too late once the watch has given this start up: it is rolling back
  // and ends this process, and the record is its to remove.
  const bool inTime = !m_firstFrameWatch || m_firstFrameWatch->MarkHealthy();
  if (m_firstFrameWatch && inTime) EndFirstFrameWatch(presence);
  if (m_running && inTime) MarkUpdateHealthy(m_install.Folder(), *m_running);
}

void Updater::EndFirstFrameWatch(UniqueHandle& presence) {
  if (!m_firstFrameWatch) return;
  if (UniqueHandle held = m_firstFrameWatch->StandDown()) presence = std::move(held);
  m_firstFrameWatch.reset();
}

bool Updater::StartChecks() {
  if (m_checks) return false;
  const UpdatePolicy policy = ReadUpdatePolicy(m_install);
  if (!policy.installedCopy) return false;  // test programs and copies elsewhere have no install
  if (!policy.autoUpdate) {
    LogInfo(L"Update: turned off by AutoUpdate=0");
    return false;
  }
  m_checkOptions = OwnUpdateCheckOptions();
  if (!m_checkOptions) {
    LogWarn(L"Update: the client's own version block cannot be read; no update checks");
    return false;
  }
  m_checks = std::make_unique<UpdateWorker>();
  if (!m_checks->StartOnce(*m_checkOptions)) {
    LogWarn(L"Update: the update worker could not start");
    m_checks.reset();
    return false;
  }
  return true;
}

void Updater::CheckAgain() {
  if (!m_checks || !m_checkOptions) return;
  // A check still under way (a long download) is left to finish; the next tick tries again.
  if (!m_checks->StartOnce(*m_checkOptions) && !m_checks->Checking()) {
    LogWarn(L"Update: the update worker could not start");
  }
}

void Updater::StopChecks() { m_checks.reset(); }
