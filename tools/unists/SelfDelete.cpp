#include "SelfDelete.h"

#include <windows.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ModulePath.h"

namespace {
std::wstring TempFolderPath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

constexpr DWORD kCheckWaitMs = 10000;

// Set by the copy once it has looked at the original: until then the
// original stays alive, since the copy acts only for a live uninstaller.
std::wstring CheckedEventName(DWORD originalId) { return L"qe-unists-checked-" + std::to_wstring(originalId); }

// A fresh copy of this program in %TEMP%; "" when none could be made.
std::wstring CopyIntoTemp(const std::wstring& self, const std::wstring& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring copy = temp + kFinisherPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(attempt) + L".exe";
    if (CopyFileW(self.c_str(), copy.c_str(), TRUE)) return copy;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}
}  // namespace

bool StartFinisher(bool silent) {
  const std::wstring self = ModuleFileName();
  const std::wstring temp = TempFolderPath();
  if (self.empty() || temp.empty()) return false;
  const std::wstring copy = CopyIntoTemp(self, temp);
  if (copy.empty()) return false;

  SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
  HANDLE deleteOnClose = CreateFileW(copy.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                                     OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (deleteOnClose == INVALID_HANDLE_VALUE) {
    DeleteFileW(copy.c_str());
    return false;
  }
  HANDLE original = nullptr;
  // The copy checks whose handle it was given before it removes anything.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &original,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    CloseHandle(deleteOnClose);
    return false;
  }
  std::wstring commandLine =
      L"\"" + copy + L"\" " + FinisherArguments(reinterpret_cast<std::uintptr_t>(original), silent);
  // The copy inherits these two handles and nothing else (no pipes of whoever started us).
  HANDLE handles[] = {deleteOnClose, original};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listBuffer(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  bool listReady = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                   UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof(handles),
                                             nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = listReady ? sizeof(startup) : sizeof(startup.StartupInfo);
  startup.lpAttributeList = listReady ? list : nullptr;
  HANDLE checked = CreateEventW(nullptr, TRUE, FALSE, CheckedEventName(GetCurrentProcessId()).c_str());
  PROCESS_INFORMATION started{};
  // The copy works from %TEMP%, so no working folder holds the install folder.
  const bool ok = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 listReady ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, temp.c_str(),
                                 &startup.StartupInfo, &started) != 0;
  if (listReady) DeleteProcThreadAttributeList(list);
  CloseHandle(original);
  CloseHandle(deleteOnClose);  // the copy holds the other one; a copy that never started is deleted now
  if (ok && checked) {
    HANDLE either[] = {checked, started.hProcess};
    WaitForMultipleObjects(2, either, FALSE, kCheckWaitMs);
  }
  if (checked) CloseHandle(checked);
  if (!ok) return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

void ReportOriginalChecked(std::uintptr_t original) {
  const DWORD originalId = original ? GetProcessId(reinterpret_cast<HANDLE>(original)) : 0;
  if (!originalId) return;
  if (HANDLE checked = OpenEventW(EVENT_MODIFY_STATE, FALSE, CheckedEventName(originalId).c_str())) {
    SetEvent(checked);
    CloseHandle(checked);
  }
}

void WaitForOriginal(std::uintptr_t original) {
  HANDLE process = reinterpret_cast<HANDLE>(original);
  if (!process) return;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}
