/*
 * Finds another running client by process name. For each process it can open, it reads the base
 * name of the first module and compares it with the client's exe name.
 */
#include "ClientProcess.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cwctype>

#include "InstallLayout.h"
#include "Product.h"
#include "UniqueHandle.h"

bool IsClientModuleName(const std::wstring& baseName) {
  std::wstring lower = baseName;
  // Lowered so that "QE.EXE" matches as well.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return towlower(c); });
  return lower == InstallLayout::kExeName;
}

bool IsClientRunning() {
  // At most 1024 processes are looked at; `bytes` says how many entries were filled.
  DWORD ids[1024] = {};
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof(ids), &bytes)) return false;
  const DWORD self = GetCurrentProcessId();
  // Zero identifiers are the idle process; the first entry is not skipped,
  // because under some systems it is a real program.
  for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
    if (ids[i] == 0 || ids[i] == self) continue;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
    // Processes that cannot be opened, such as those of other users, are skipped.
    if (!process) continue;
    // Stays "<unknown>" when the modules cannot be read, and then never matches.
    wchar_t name[MAX_PATH] = L"<unknown>";
    HMODULE module = nullptr;
    DWORD needed = 0;
    // A single slot receives the first module, the process's main executable.
    if (EnumProcessModules(process.Get(), &module, sizeof(module), &needed)) {
      GetModuleBaseNameW(process.Get(), module, name, MAX_PATH);
    }
    process.Reset();
    if (IsClientModuleName(name)) return true;
  }
  return false;
}
