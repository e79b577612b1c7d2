#pragma once

#include <windows.h>

#include <optional>
#include <string>

// While alive, the machine's page-engine version texts (svcVersion and
// Version under HKLM\Software\Microsoft\Internet Explorer, in this
// program's registry view, which is the 32-bit client's) read as given; a
// missing value is removed. What was there before is put back.
class EngineVersionOverride {
 public:
  EngineVersionOverride(const std::optional<std::wstring>& svcVersion, const std::optional<std::wstring>& version);
  ~EngineVersionOverride();
  EngineVersionOverride(const EngineVersionOverride&) = delete;
  EngineVersionOverride& operator=(const EngineVersionOverride&) = delete;
  bool Applied() const { return m_applied; }

 private:
  std::optional<std::wstring> m_oldSvcVersion, m_oldVersion;
  bool m_applied = false;
};

// The DWORD the current user's feature-control key holds for `program`
// under `feature`; nothing when there is none.
std::optional<DWORD> FeatureControlValue(const std::wstring& feature, const std::wstring& program);
// Writes one such value (REG_DWORD), creating the feature's key.
bool SetFeatureControlValue(const std::wstring& feature, const std::wstring& program, DWORD value);
// Removes one such value.
void DeleteFeatureControlValue(const std::wstring& feature, const std::wstring& program);
