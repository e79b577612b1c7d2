#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "UpdateKeyRing.h"
#include "UpdateManifest.h"

class StagedBinary;

// The staged update lives in the install's update folder as three files
// (InstallLayout): the manifest, its signature and the new binary.
// Downloads land beside them under ".part" names first and take these
// names only once checked.

// InstallLayout(installDir).UpdateFolder(): no trailing backslash.
std::wstring UpdateFolder(const std::wstring& installDir);

// Whether <installDir>\update holds anything at all (a staged update, an
// apply record, a failed binary, a download under way): one look at the
// folder, so that a start with nothing there pays no more for the update
// step. True also when the folder cannot be read, so that the whole step
// then runs and says why.
bool UpdateFolderHoldsFiles(const std::wstring& installDir);

// The staged update when its signature (by a key the install takes:
// UpdateChannelState.h), manifest, size and hash all check; otherwise
// nullopt and the reason in the log (none when none of the three files is
// there).
std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir);
// The same against the given keys: the manifest names the one it was signed with.
std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, const std::vector<RingKey>& keys);
std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, const std::vector<RingKey>& keys,
                                                const StagedBinary& binary);
// The same against a given key (64 bytes X||Y).
std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, std::span<const uint8_t> publicKeyXY);
// The same with the binary measured and hashed through `binary`, held open
// (StagedBinary.h) until it is moved in; an unopened one is no binary.
std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, std::span<const uint8_t> publicKeyXY,
                                                const StagedBinary& binary);

// Removes the three staged files and any download left under a ".part" name.
void DiscardStagedUpdate(const std::wstring& installDir);
