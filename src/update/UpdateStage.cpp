/*
 * Writes a fetched update into the install's update folder and promotes it. All three files first
 * go to ".part" names, and the binary is read back and hashed against the manifest's digest. Each
 * part is then renamed onto its final name, and the staged set is checked with CheckStagedUpdate.
 * Failures before the renames clear the parts through DeleteUpdateParts; failures at or after them
 * discard the staged update through DiscardStagedUpdate.
 */
#include "UpdateStage.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "Log.h"
#include "ModulePath.h"
#include "StagedUpdate.h"
#include "UpdateManifest.h"
#include "UniqueHandle.h"

namespace {

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    // Chunks of at most 1 MiB keep each WriteFile length within a DWORD; a short write ends the
    // loop.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  // The flush runs even after a failed write; the result is false if either step failed.
  ok = FlushFileBuffers(file.Get()) && ok;
  // The handle is closed before the delete, since the file was opened without sharing.
  file.Reset();
  if (!ok) DeleteFileW(ExtendedLengthPath(path).c_str());
  return ok;
}

StageOutcome Fail(const InstallLayout& install, const std::wstring& why) {
  DeleteUpdateParts(install);
  LogWarn(L"Update rejected, nothing staged: " + why);
  return StageOutcome::kFailed;
}

}  // namespace

void DeleteUpdateParts(const InstallLayout& install) {
  for (const std::wstring& path : {install.StagedManifest(), install.StagedSignature(), install.StagedExe()}) {
    // Only the ".part" names are removed; files under their final names stay.
    DeleteFileW(ExtendedLengthPath(InstallLayout::PartOf(path)).c_str());
  }
}

StageOutcome StageUpdate(const InstallLayout& install, FetchedUpdate& update, const std::vector<RingKey>& keys) {
  const std::wstring folder = install.UpdateFolder();
  // A failure here is not checked: an existing folder is fine, and an unusable one shows up as a
  // failed write below.
  CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr);
  // Parts left by an earlier interrupted run are cleared first.
  DeleteUpdateParts(install);
  if (!WriteWholeFile(InstallLayout::PartOf(install.StagedExe()), update.binary) ||
      !WriteWholeFile(InstallLayout::PartOf(install.StagedSignature()), update.signature) ||
      !WriteWholeFile(InstallLayout::PartOf(install.StagedManifest()), update.manifest)) {
    DeleteUpdateParts(install);
    return StageOutcome::kUnwritable;
  }
  update.binary.clear();
  update.binary.shrink_to_fit();
  // Hashing the file on disk, up to kMaxUpdateBytes, rather than the buffer catches a write that
  // did not land as sent.
  if (Sha256OfFile(InstallLayout::PartOf(install.StagedExe()), kMaxUpdateBytes) != update.sha256) {
    return Fail(install, L"the binary written to disk does not read back as downloaded");
  }
  // The old manifest goes before any rename, so no manifest exists while the new binary and
  // signature take their names.
  DeleteFileW(ExtendedLengthPath(install.StagedManifest()).c_str());
  // Binary first, signature next, manifest last: the manifest appears only once what it names is
  // in place.
  for (const std::wstring& path : {install.StagedExe(), install.StagedSignature(), install.StagedManifest()}) {
    if (!MoveFileExW(ExtendedLengthPath(InstallLayout::PartOf(path)).c_str(), ExtendedLengthPath(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DiscardStagedUpdate(install.Folder());
      LogWarn(L"Update: " + path.substr(folder.size() + 1) + L" could not take its name; nothing staged");
      return StageOutcome::kFailed;
    }
  }
  // The renamed files are checked again against `keys`, as a start would check them.
  if (!CheckStagedUpdate(install.Folder(), keys)) {
    DiscardStagedUpdate(install.Folder());
    LogWarn(L"Update: the staged files did not check after renaming; nothing staged");
    return StageOutcome::kFailed;
  }
  return StageOutcome::kStaged;
}
