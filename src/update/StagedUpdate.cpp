/*
 * Checks and clears the staged update kept in the install's update folder. CheckStaged reads the
 * manifest and signature as size-capped files, verifies the signature on the raw bytes, parses the
 * manifest, then compares the binary's size and SHA-256 through the held StagedBinary. The public
 * overloads differ only in where the key comes from: one given key, a given key ring, or the
 * install's own keys from its settings file. Those not given a binary open the staged exe
 * themselves for the length of the check. UpdateFolderHoldsFiles takes one look at the folder, and
 * DiscardStagedUpdate deletes the staged files and their .part names.
 */
#include "StagedUpdate.h"

#include <windows.h>

#include <functional>

#include "FileHash.h"
#include "InstallLayout.h"
#include "StagedBinary.h"
#include "UpdateChannelState.h"
#include "UpdateTrust.h"
#include "Log.h"
#include "ModulePath.h"
#include "UpdateSignature.h"
#include "UniqueHandle.h"

namespace {
// Reads a whole small file; nullopt when it cannot be read or holds more
// than maxBytes.
std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t maxBytes) {
  UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::optional<std::string> result;
  LARGE_INTEGER size{};
  // The size is checked before anything is allocated, so an oversized file is refused without
  // being read.
  if (GetFileSizeEx(file.Get(), &size) && static_cast<uint64_t>(size.QuadPart) <= maxBytes) {
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file is taken as zero bytes without calling ReadFile; otherwise one read must
    // return every byte, and a short read gives nullopt.
    if (bytes.empty() || (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                          got == bytes.size())) {
      result = std::move(bytes);
    }
  }
  return result;
}
}  // namespace

std::wstring UpdateFolder(const std::wstring& installDir) { return InstallLayout(installDir).UpdateFolder(); }

bool UpdateFolderHoldsFiles(const std::wstring& installDir) {
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileExW(ExtendedLengthPath(UpdateFolder(installDir) + L"\\*").c_str(), FindExInfoStandard,
                                 &entry, FindExSearchNameMatch, nullptr, 0);
  // A missing folder or one matching nothing reads as empty; any other error, such as denied
  // access, reads as holding files.
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  bool holds = false;
  // Stops at the first name other than . and ..: for ., .. and one .part file, holds turns true on
  // the third entry.
  do {
    const std::wstring name = entry.cFileName;
    holds = name != L"." && name != L"..";
  } while (!holds && FindNextFileW(find, &entry));
  FindClose(find);
  return holds;
}

namespace {
using SignatureCheck = std::function<bool(const std::string& manifestBytes, const std::string& signature)>;

// The signature check comes in as a function so the single-key and key-ring overloads share every
// other step; the parsed manifest is returned only when each step passes.
std::optional<UpdateManifest> CheckStaged(const std::wstring& installDir, const SignatureCheck& signedWell,
                                          const StagedBinary& binary) {
  const InstallLayout install(installDir);
  const auto fail = [](const std::wstring& why) -> std::optional<UpdateManifest> {
    LogWarn(L"Staged update rejected: " + why);
    return std::nullopt;
  };
  // Nothing staged is no failure: nothing to say.
  const auto exists = [](const std::wstring& path) {
    return GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  // Silent only when neither manifest nor signature exists and the binary is not held; any one of
  // these present turns a missing rest into a logged rejection.
  if (!exists(install.StagedManifest()) && !exists(install.StagedSignature()) && !binary.Held()) return std::nullopt;
  const auto manifestBytes = ReadSmallFile(install.StagedManifest(), kMaxManifestBytes);
  if (!manifestBytes) return fail(L"no readable manifest");
  const auto signature = ReadSmallFile(install.StagedSignature(), kMaxSignatureBytes);
  if (!signature) return fail(L"no readable signature");
  // The signature is checked on the raw bytes read, before they are parsed into the manifest that
  // is returned.
  if (!signedWell(*manifestBytes, *signature)) return fail(L"the signature does not check");
  const auto manifest = ParseUpdateManifest(*manifestBytes);
  if (!manifest) return fail(L"the manifest is not valid");
  const std::optional<uint64_t> size = binary.Size();
  if (!size) return fail(L"no staged binary");
  // Size is compared before hashing, so a binary of the wrong length is never read in full.
  if (*size != manifest->size) {
    return fail(L"the binary holds " + std::to_wstring(*size) + L" bytes, the manifest says " +
                std::to_wstring(manifest->size));
  }
  const auto digest = binary.Sha256(kMaxUpdateBytes);
  if (!digest) return fail(L"the binary could not be read");
  if (*digest != manifest->sha256) return fail(L"the binary's SHA-256 differs from the manifest's");
  return manifest;
}
}  // namespace

std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, std::span<const uint8_t> publicKeyXY,
                                                const StagedBinary& binary) {
  return CheckStaged(
      installDir,
      [&](const std::string& bytes, const std::string& signature) {
        return VerifyUpdateSignature(bytes, signature, publicKeyXY);
      },
      binary);
}

std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, const std::vector<RingKey>& keys,
                                                const StagedBinary& binary) {
  return CheckStaged(
      installDir,
      [&](const std::string& bytes, const std::string& signature) {
        const auto manifest = ParseUpdateManifest(bytes);
        // CheckManifestSigner is given the parsed manifest along with the ring, so manifest bytes
        // that do not parse already fail at the signature step.
        return manifest && !CheckManifestSigner(bytes, signature, *manifest, keys);
      },
      binary);
}

std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir, const std::vector<RingKey>& keys) {
  StagedBinary binary;
  // Open's result is not checked: an unopened binary is not held, and CheckStaged then reports no
  // staged binary or stays silent.
  binary.Open(InstallLayout(installDir).StagedExe());
  return CheckStagedUpdate(installDir, keys, binary);
}

std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir,
                                                std::span<const uint8_t> publicKeyXY) {
  StagedBinary binary;
  binary.Open(InstallLayout(installDir).StagedExe());
  return CheckStagedUpdate(installDir, publicKeyXY, binary);
}

std::optional<UpdateManifest> CheckStagedUpdate(const std::wstring& installDir) {
  return CheckStagedUpdate(installDir, InstallUpdateKeys(InstallLayout(installDir).Settings()));
}

void DiscardStagedUpdate(const std::wstring& installDir) {
  const InstallLayout install(installDir);
  // Each file goes with its .part name; failed deletes are ignored, so a missing or still-open
  // file is just left behind.
  for (const std::wstring& path : {install.StagedManifest(), install.StagedSignature(), install.StagedExe()}) {
    DeleteFileW(ExtendedLengthPath(path).c_str());
    DeleteFileW(ExtendedLengthPath(InstallLayout::PartOf(path)).c_str());
  }
}
