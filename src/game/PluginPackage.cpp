#include "PluginPackage.h"

#include "Log.h"
#include "ModulePath.h"
#include "ZipExtract.h"
#include "resource.h"

void UnpackPluginPackage(const std::wstring& exeFolder, HMODULE resources) {
  // The program may lie deeper than 260 characters: every file call below
  // goes through the extended form.
  const std::wstring folder = ExtendedLengthPath(exeFolder);
  if (GetFileAttributesW((folder + kPluginFileName).c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const std::wstring archive = folder + L"main.zip";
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
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_PLUGIN), TEXT(RT_PLUGIN_NAME));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  DWORD written = 0;
  const bool ok = bytes && size && WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}
