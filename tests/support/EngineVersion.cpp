/*
 * Overrides the page engine's svcVersion and Version texts under HKLM for the lifetime of an
 * object, and reads, writes or removes per-program DWORD values under the current user's
 * feature-control keys. The constructor saves both old values before writing the new ones, then
 * reads them back to record whether the override took; the destructor writes the saved values
 * back, deleting any that were absent. The feature-control helpers build their key from the
 * FeatureControl path plus the feature name, and each opens and closes its own key.
 */
#include "EngineVersion.h"

namespace {
constexpr wchar_t kEngineKey[] = L"Software\\Microsoft\\Internet Explorer";
constexpr wchar_t kFeatureControl[] = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
  wchar_t text[256] = {};
  // The size leaves out the last wchar_t, so a value stored without a terminator still ends in a
  // zeroed element: the 512-byte buffer gives 510 bytes, 255 characters.
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  return std::wstring(text);
}

void WriteText(HKEY key, const wchar_t* name, const std::optional<std::wstring>& text) {
  // Nothing stands for "no value", so restoring an absent value deletes it.
  if (!text) {
    RegDeleteValueW(key, name);
    return;
  }
  // The size includes the terminating null: "11" is 3 wchar_t, 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                 static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
}
}  // namespace

EngineVersionOverride::EngineVersionOverride(const std::optional<std::wstring>& svcVersion,
                                             const std::optional<std::wstring>& version) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEngineKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  m_oldSvcVersion = ReadText(key, L"svcVersion");
  m_oldVersion = ReadText(key, L"Version");
  WriteText(key, L"svcVersion", svcVersion);
  WriteText(key, L"Version", version);
  // Applied only when the read-back equals the request; a nothing request matches only when the
  // value is now gone.
  m_applied = ReadText(key, L"svcVersion") == svcVersion && ReadText(key, L"Version") == version;
  RegCloseKey(key);
}

EngineVersionOverride::~EngineVersionOverride() {
  HKEY key = nullptr;
  // When the key cannot be opened, nothing is put back.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEngineKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  WriteText(key, L"svcVersion", m_oldSvcVersion);
  WriteText(key, L"Version", m_oldVersion);
  RegCloseKey(key);
}

std::optional<DWORD> FeatureControlValue(const std::wstring& feature, const std::wstring& program) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (kFeatureControl + feature).c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const bool read = RegQueryValueExW(key, program.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_DWORD;
  RegCloseKey(key);
  // A value of a type other than REG_DWORD reads as nothing.
  return read ? std::optional<DWORD>(value) : std::nullopt;
}

bool SetFeatureControlValue(const std::wstring& feature, const std::wstring& program, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (kFeatureControl + feature).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool ok = RegSetValueExW(key, program.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

void DeleteFeatureControlValue(const std::wstring& feature, const std::wstring& program) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (kFeatureControl + feature).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, program.c_str());
  RegCloseKey(key);
}
