#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <vector>

#include "FileHash.h"
#include "InstallLayout.h"
#include "UpdateKeyRing.h"

// Staging a checked update in the install's update folder: on disk under
// ".part" names, the binary read back and checked, then renamed binary
// first and manifest last, so that a start in between finds no manifest
// that vouches for a file that is not there yet; then the staged files are
// checked as a start would. Called only under the install's
// UpdateFetchLock.

// The three files as fetched and checked against each other.
struct FetchedUpdate {
  std::string manifest;   // the bytes that were signed
  std::string signature;
  std::string binary;     // emptied once written, so the memory goes early
  Sha256Digest sha256{};  // the binary's, as the manifest gives it
};

enum class StageOutcome {
  kStaged,
  kUnwritable,  // the update folder could not take the files: nothing staged
  kFailed,      // not read back alike, not renamed, or not checking once staged (by `keys`): nothing staged
};

// Any failure leaves no staged name behind and says why in the log (but
// kUnwritable, which the caller says once).
StageOutcome StageUpdate(const InstallLayout& install, FetchedUpdate& update, const std::vector<RingKey>& keys);

// Removes downloads left under ".part" names.
void DeleteUpdateParts(const InstallLayout& install);
