/*
 * Decides the start-up step from a snapshot of the updater's files. A pending apply record is
 * judged first, and it can end the decision with nothing to do, a rollback or no way back.
 * Otherwise, including when a stray record is only marked for removal, the staged update is
 * checked step by step. It is then either applied or discarded with the reason of the first check
 * it fails.
 */
#include "UpdatePlan.h"

UpdatePlan PlanUpdateAtStart(const UpdateFiles& files) {
  UpdatePlan plan;
  plan.removeFailedExe = files.failedExePresent;  // the failed build is never started again

  if (files.recordPresent) {
    if (!files.record) {
      plan.removeRecord = true;
      plan.recordWhy = L"the apply record cannot be read";
    } else if (files.record->version != files.running) {
      plan.removeRecord = true;
      plan.recordWhy = L"the apply record names " + FormatClientVersion(files.record->version) +
                       L", which is not the installed version";
    } else if (!files.record->started) {
      return plan;  // the first start of the applied version: it has yet to show its face
    } else if (files.previousExePresent) {
      plan.action = UpdateAction::kRollBack;
      plan.removeRecord = true;
      plan.recordWhy = L"the applied version was started and never showed its first frame";
      return plan;
    } else {
      plan.action = UpdateAction::kNoWayBack;
      plan.recordWhy = L"the applied version never showed its first frame, and there is no previous version to go back to";
      return plan;
    }
  }

  // With updates off, or with the staged binary held elsewhere, staged files are neither applied
  // nor removed.
  if (!files.stagedPresent || !files.updatesEnabled || !files.stagedHeld) return plan;
  plan.discardStaged = true;
  if (!files.staged) {
    plan.stagedWhy = L"the staged update does not check";
  } else if (*files.staged <= files.running) {
    plan.stagedWhy = L"the staged update is not newer than the running version";
  } else if (files.failedVersion && *files.failedVersion == *files.staged) {
    plan.stagedWhy = L"the staged version failed to start here before";
  } else if (files.stagedExeVersion != files.staged) {
    plan.stagedWhy = L"the staged binary's version block is not the manifest's version";
  } else {
    plan.action = UpdateAction::kApply;
  }
  return plan;
}
