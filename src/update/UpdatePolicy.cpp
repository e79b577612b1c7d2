/*
 * Gathers the install's update settings into one UpdatePolicy through the settings readers,
 * filling each field once.
 */
#include "UpdatePolicy.h"

#include "AppFolders.h"
#include "UpdateSettings.h"

UpdatePolicy ReadUpdatePolicy(const InstallLayout& install) {
  UpdatePolicy policy;
  policy.installedCopy = IsInstalledCopy(install);
  policy.autoUpdate = AutoUpdateEnabled(install.Settings());
  policy.failedVersion = FailedUpdateVersion(install.Settings());
  return policy;
}
