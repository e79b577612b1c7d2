#include "PluginPackage.h"

#include "InstallLayout.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "ModulePath.h"
#include "NamedMutexHold.h"
#include "UniqueHandle.h"
#include "ZipExtract.h"
#include "resource.h"

namespace {
// Unpacking takes a second or two; a client waiting longer than this for
// another one unpacks (or fails to) on its own.
constexpr DWORD kUnpackLockWaitMs = 60000;

// The clients of one install unpack one at a time: a second start finds the
// plugin in place once the first is done, or unpacks it itself. (Each entry
// is written under a temporary name and renamed, so no client ever sees a
// half-written library.)
class UnpackLock {
 public:
  explicit UnpackLock(const std::wstring& folder) : m_hold(L"Local\\qe-plugin-" + InstallTag(folder)) {
    if (m_hold.Wait(kUnpackLockWaitMs) == NamedMutexHold::Outcome::kTimedOut) {
      LogWarn(L"plugin: another client's unpacking did not end in time; unpacked without waiting");
    }
  }

 private:
  NamedMutexHold m_hold;
};
}  // namespace

void UnpackPluginPackage(const std::wstring& exeFolder, HMODULE resources) {
  // The program may lie deeper than 260 characters: every file call below
  // goes through the extended form.
  const std::wstring folder = ExtendedLengthPath(exeFolder);
  UnpackLock lock(folder);
  const InstallLayout install(folder);
  if (GetFileAttributesW(install.Plugin().c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const std::wstring archive = install.PluginPackage();
  const bool written = WritePluginResource(archive, resources);
  const ZipExtractResult result = written ? ExtractZipToFolder(folder, archive) : ZipExtractResult{};
  DeleteFileW(archive.c_str());
  const bool extracted = written && result.complete;
  LogEvent(extracted ? LogLevel::kInfo : LogLevel::kError,
           std::wstring(L"plugin unpacked: ") +
               (extracted ? std::wstring(L"done")
                : written ? L"the archive could not be extracted, " + std::to_wstring(result.written) + L" of " +
                                std::to_wstring(result.entries) + L" entries written, code " +
                                std::to_wstring(result.firstError)
                          : std::wstring(L"the archive could not be written")));
}

bool WritePluginResource(const std::wstring& path, HMODULE resources) {
  HMODULE module = resources ? resources : GetModuleHandleW(nullptr);
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_PLUGIN), TEXT(RT_PLUGIN_NAME));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  DWORD written = 0;
  const bool ok = bytes && size && WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
  file.Reset();  // closed before a failed file is deleted
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}
