/*
 * Registers the per-user install in the system's program list and writes the uninstaller out of
 * the program's own resources. WriteUninstallEntry fills the uninstall key under the current user
 * and records the key's name in the uninstall list. WriteUninstaller copies the embedded
 * uninstaller into the install folder and leaves no partial file behind when that fails.
 */
#include <windows.h>

#include "Deployment.h"
#include "InstallLayout.h"
#include "InstallRegistration.h"
#include "Product.h"
#include "resource.h"
#include "UniqueHandle.h"

namespace {
void SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size counts the terminating null, as REG_SZ data must.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void SetNumber(HKEY key, const wchar_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Size of the install in KiB, as the program list shows it.
DWORD InstalledSizeKb(const std::wstring& installFolder) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Only the executable is counted, and a missing file gives 0. The size rounds up: 1025 bytes
  // give (1025 + 1023) / 1024 = 2 KiB.
  if (!GetFileAttributesExW(InstallLayout(installFolder).Exe().c_str(), GetFileExInfoStandard, &data)) return 0;
  return (data.nFileSizeLow + 1023) / 1024;
}
}  // namespace

void WriteUninstallEntry(const std::wstring& installFolder, UnistList& list) {
  const std::wstring keyPath = std::wstring(product::kUninstallKeyRoot) + product::kKey;
  HKEY key = nullptr;
  // Write access is enough here; the result of setting each value is ignored, and the key is
  // closed once all are written.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    SetText(key, L"DisplayName", product::kDisplayName);
    // Quoted: a profile path with a space must not start another program.
    SetText(key, L"UninstallString", L"\"" + InstallLayout(installFolder).Uninstaller() + L"\"");
    SetText(key, L"DisplayIcon", InstallLayout(installFolder).Exe());
    SetText(key, L"URLInfoAbout", std::wstring(L"http://") + deploy::kSiteHost + L"/");
    SetText(key, L"Publisher", product::kPublisher);
    SetText(key, L"PRODUCT_Version", product::kVersion);
    SetText(key, L"DisplayVersion", product::kVersion);
    SetNumber(key, L"EstimatedSize", InstalledSizeKb(installFolder));
    SetNumber(key, L"NoModify", 1);
    SetNumber(key, L"NoRepair", 1);
    RegCloseKey(key);
  }
  // The key's name is listed even when the key could not be created, so the uninstaller still
  // tries to remove it.
  AddUnistItem(list, product::kKey, kUnistUninstallKey);
}

bool WriteUninstaller(const std::wstring& installFolder) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_UNISTS), TEXT(RT_UNISTS_NAME));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // A missing resource leaves bytes null and size 0, which makes the write below fail.
  const DWORD size = found ? SizeofResource(module, found) : 0;

  const std::wstring path = InstallLayout(installFolder).Uninstaller();
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file) return false;
  DWORD written = 0;
  // A short write fails just like a failed call.
  const bool ok = bytes && size && WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
  // The handle must be closed first, because with no sharing the delete below could not remove a
  // file still open here.
  file.Reset();
  if (!ok) DeleteFileW(path.c_str());  // a truncated uninstaller is worse than none
  return ok;
}
