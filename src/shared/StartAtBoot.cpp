/*
 * Keeps the current user's Run registry value in step with the start-at-boot choice.
 * ReadBootCommand reads the stored command. ApplyStartAtBoot writes the command built for the
 * executable, or deletes the value, but only when ReadBootCommand shows that the command starts
 * this executable.
 */
#include "StartAtBoot.h"

#include <windows.h>

#include "BootCommand.h"
#include "Log.h"

std::wstring ReadBootCommand() {
  wchar_t command[1024] = {};
  // One character of the buffer is held back so the result always ends in a terminator. On any
  // failure, including a missing value or one too long for the buffer, the result is empty.
  DWORD size = sizeof(command) - sizeof(wchar_t);
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, &type, command, &size) != ERROR_SUCCESS) {
    return {};
  }
  return command;
}

bool ApplyStartAtBoot(bool on, const std::wstring& exePath) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    LogWarn(L"start at boot: the Run key could not be opened");
    return false;
  }
  bool ok = true;
  if (on) {
    const std::wstring command = BootCommandFor(exePath);
    // The byte count includes the terminating null, as a REG_SZ value needs.
    ok = RegSetValueExW(key, kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    LogInfo(std::wstring(L"start at boot on: Run value ") + (ok ? L"written" : L"could not be written"));
  } else if (BootCommandStarts(ReadBootCommand(), exePath)) {
    ok = RegDeleteValueW(key, kRunValueName) == ERROR_SUCCESS;
    LogInfo(std::wstring(L"start at boot off: Run value ") + (ok ? L"removed" : L"could not be removed"));
  } else {
    LogInfo(L"start at boot off: no Run value of this install");
  }
  RegCloseKey(key);
  return ok;
}
