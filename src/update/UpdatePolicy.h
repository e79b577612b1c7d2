#pragma once

#include <optional>

#include "ClientVersion.h"
#include "InstallLayout.h"

// Whether and what an install updates, read in one place from its settings
// file: the start step, each check and the decision to check at all take it
// from here.
struct UpdatePolicy {
  bool installedCopy = false;                  // "inner=1": a copy anywhere else only installs, never updates
  bool autoUpdate = true;                      // "AutoUpdate" is not "0"
  std::optional<ClientVersion> failedVersion;  // "UpdateFailed": a version never staged or applied again
};

UpdatePolicy ReadUpdatePolicy(const InstallLayout& install);
