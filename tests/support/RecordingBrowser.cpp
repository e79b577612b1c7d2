#include "RecordingBrowser.h"

#include <windows.h>

#include "ClientRun.h"
#include "Text.h"

namespace {
constexpr wchar_t kCommandKey[] = L"Software\\Classes\\http\\shell\\open\\command";
constexpr wchar_t kBrowserName[] = L"browser.exe";

bool SetDefault(HKEY key, const std::wstring& value) {
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
}  // namespace

RecordingDefaultBrowser::RecordingDefaultBrowser(const std::wstring& recorderExe) {
  const std::wstring browser = m_folder / kBrowserName;
  if (!CopyFileW(recorderExe.c_str(), browser.c_str(), FALSE)) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCommandKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  wchar_t old[1024] = {};
  DWORD size = sizeof(old) - sizeof(wchar_t);
  m_hadOld = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
  m_old = old;
  m_registered = SetDefault(key, L"\"" + browser + L"\" %1");
  RegCloseKey(key);
}

RecordingDefaultBrowser::~RecordingDefaultBrowser() {
  WaitUntilNoProcessNamed(kBrowserName, 10000);  // its folder goes next
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCommandKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  if (m_hadOld) {
    SetDefault(key, m_old);
  } else {
    RegDeleteValueW(key, nullptr);
  }
  RegCloseKey(key);
}

std::vector<std::wstring> RecordingDefaultBrowser::OpenedUrls() const {
  WaitUntilNoProcessNamed(kBrowserName, 10000);
  // launch.txt: the command tail, then the working folder, for each start.
  const std::wstring record = Utf8ToWide(ReadFileBytes(m_folder / L"launch.txt"));
  std::vector<std::wstring> urls;
  size_t at = 0;
  for (bool tail = true; at < record.size(); tail = !tail) {
    const size_t end = record.find(L'\n', at);
    if (end == std::wstring::npos) break;
    if (tail) urls.push_back(record.substr(at, end - at));
    at = end + 1;
  }
  return urls;
}
