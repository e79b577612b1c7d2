/*
 * Swaps the in-process server of a COM class in HKLM for testbrowser.dll and restores it
 * afterwards, and lets tests find, read and drive that control's view windows. The first live
 * registration in the process saves the earlier values under kSavedKey, but only when that key is
 * new. Values saved by a run that died are therefore kept, and are restored when the last
 * registration here ends. Views are found by window class, and their loaded URL and zoom are read
 * from the window text and a window property. Scripts and clicks reach a view through WM_COPYDATA
 * carrying a kind code. The journal hands the controls a file path through an environment
 * variable.
 */
#include "TestBrowser.h"

#include "TempFolder.h"

namespace {
constexpr wchar_t kServerKey[] =
    L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}\\InprocServer32";
// The registration found before the first one, kept in the registry so that
// a run that died while registered is mended by the next one.
constexpr wchar_t kSavedKey[] = L"Software\\QeTestBrowser\\SavedServer";
constexpr wchar_t kViewClass[] = L"QeTestBrowserView";
// Counts only the registrations that succeeded. The saved state is restored when this count drops
// back to zero.
int g_liveRegistrations = 0;  // in this process
// These kind codes go in WM_COPYDATA's dwData; the view uses them to tell a script from a click.
constexpr ULONG_PTR kRunScript = 1;
constexpr ULONG_PTR kClick = 2;
// The view's property with the optical zoom of its page (testbrowser/ViewWindow.h).
constexpr wchar_t kOpticalZoomProperty[] = L"QeTestOpticalZoom";

std::wstring ControlLibrary() {
  const std::wstring here = ProgramFolder();
  if (FileExists(here + L"testbrowser.dll")) return here + L"testbrowser.dll";
  // Test programs that keep files beside themselves live one folder down.
  std::wstring parent = here.substr(0, here.size() - 1);
  parent = parent.substr(0, parent.find_last_of(L'\\') + 1);
  if (!parent.empty() && FileExists(parent + L"testbrowser.dll")) return parent + L"testbrowser.dll";
  return {};
}

bool ReadValue(HKEY key, const wchar_t* name, std::wstring& value) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  // The size is in bytes and the stored value may lack a terminator; the one extra character
  // leaves room for it.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  // Trims to the length actually read, then drops the stored null terminators.
  buffer.resize(size / sizeof(wchar_t));
  while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
  value = buffer;
  return true;
}

bool WriteValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void SaveOriginal(HKEY server) {
  HKEY saved = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSavedKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &saved,
                      &disposition) != ERROR_SUCCESS) {
    return;
  }
  // Only a newly created key is filled. An existing one holds what was there before a run that
  // died, and overwriting it would save that run's own registration as the original.
  if (disposition == REG_CREATED_NEW_KEY) {
    std::wstring value;
    // A value that is missing is not saved, so RestoreOriginal deletes ours in its place.
    if (ReadValue(server, nullptr, value)) WriteValue(saved, L"Server", value);
    if (ReadValue(server, L"ThreadingModel", value)) WriteValue(saved, L"ThreadingModel", value);
  }
  RegCloseKey(saved);
}

// Puts the saved values back (removing ours where there were none) and forgets them.
void RestoreOriginal() {
  HKEY saved = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSavedKey, 0, KEY_READ, &saved) != ERROR_SUCCESS) return;
  HKEY server = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServerKey, 0, KEY_WRITE, &server) == ERROR_SUCCESS) {
    std::wstring value;
    if (ReadValue(saved, L"Server", value)) {
      WriteValue(server, nullptr, value);
    } else {
      RegDeleteValueW(server, nullptr);
    }
    if (ReadValue(saved, L"ThreadingModel", value)) {
      WriteValue(server, L"ThreadingModel", value);
    } else {
      RegDeleteValueW(server, L"ThreadingModel");
    }
    RegCloseKey(server);
  }
  RegCloseKey(saved);
  // Deleting the saved key lets the next outermost registration save afresh.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSavedKey);
}

void PumpThread() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

BOOL CALLBACK CollectView(HWND window, LPARAM param) {
  auto* views = reinterpret_cast<std::vector<HWND>*>(param);
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, kViewClass) == 0) views->push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectFromTopLevel(HWND window, LPARAM param) {
  CollectView(window, param);
  // EnumWindows visits top-level windows only, so each window's descendants are searched as well.
  EnumChildWindows(window, CollectView, param);
  return TRUE;
}

bool SendText(HWND view, ULONG_PTR kind, const std::wstring& text) {
  if (!view || !IsWindow(view)) return false;
  COPYDATASTRUCT data{kind, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                      const_cast<wchar_t*>(text.c_str())};
  DWORD_PTR answer = 0;
  // Waits at most 60 s for the view's thread. A view that is busy or gone gives false instead of
  // blocking the test.
  if (!SendMessageTimeoutW(view, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000, &answer)) {
    return false;
  }
  // The view answers 1 for success; any other answer counts as failure.
  return answer == 1;
}
}  // namespace

TestBrowserRegistration::TestBrowserRegistration() {
  const std::wstring library = ControlLibrary();
  if (library.empty()) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServerKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  // Only the outermost registration saves, so nested ones never take our own values for the
  // original.
  if (g_liveRegistrations == 0) SaveOriginal(key);
  m_registered = WriteValue(key, nullptr, library) && WriteValue(key, L"ThreadingModel", L"Apartment");
  RegCloseKey(key);
  // A registration that failed is not counted, so its destructor never triggers a restore.
  if (m_registered) ++g_liveRegistrations;
}

TestBrowserRegistration::~TestBrowserRegistration() {
  // Each nested registration only decrements the count. The last successful one to end restores
  // the saved state.
  if (!m_registered || --g_liveRegistrations > 0) return;  // the outermost one restores
  RestoreOriginal();
}

bool TestBrowserRegistration::Registered() const { return m_registered; }

std::vector<HWND> FindTestBrowserViews(DWORD processId) {
  std::vector<HWND> all;
  EnumWindows(CollectFromTopLevel, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> views;
  for (HWND view : all) {
    DWORD owner = 0;
    GetWindowThreadProcessId(view, &owner);
    // A processId of 0 keeps every view.
    if (processId == 0 || owner == processId) views.push_back(view);
  }
  return views;
}

std::wstring LoadedUrl(HWND view) {
  if (!view || !IsWindow(view)) return {};
  wchar_t text[2048] = L"";
  // The stored text, without a message to a thread that may be busy.
  InternalGetWindowText(view, text, 2048);
  return text;
}

HWND WaitForLoadedPage(DWORD processId, const std::wstring& urlPart, DWORD timeoutMs) {
  const bool errorPages = urlPart.rfind(L"res://", 0) == 0;
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    // This thread's messages are pumped on each round, so a control living on this thread can keep
    // loading.
    PumpThread();
    for (HWND view : FindTestBrowserViews(processId)) {
      const std::wstring url = LoadedUrl(view);
      if (url.empty() || url.find(urlPart) == std::wstring::npos) continue;
      if (!errorPages && url.rfind(L"res://", 0) == 0) continue;
      return view;
    }
    if (GetTickCount64() >= end) return nullptr;
    // Waits up to 20 ms, but wakes early when input or a message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

int OpticalZoom(HWND view) {
  if (!view || !IsWindow(view)) return 0;
  const auto zoom = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(view, kOpticalZoomProperty)));
  // A missing property reads as 0, which is reported as 100.
  return zoom ? zoom : 100;
}

bool RunScriptInPage(HWND view, const std::wstring& script) { return SendText(view, kRunScript, script); }

bool ClickInPage(HWND view, const std::wstring& idOrHref) { return SendText(view, kClick, idOrHref); }

TestBrowserJournal::TestBrowserJournal() { SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", Path().c_str()); }

TestBrowserJournal::~TestBrowserJournal() { SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", nullptr); }

bool TestBrowserJournal::Has(const std::string& line) const {
  // The added leading newline lets the first line match like the others. The newline after `line`
  // requires a whole line, so "a" does not match "ab", and a last line that lacks its newline
  // never matches.
  return ("\n" + ReadFileBytes(Path())).find("\n" + line + "\n") != std::string::npos;
}

int TestBrowserJournal::Count(const std::string& start) const {
  const std::string text = "\n" + ReadFileBytes(Path());
  int count = 0;
  // Each match of "\n" + start is one line beginning with `start`, and each search resumes just
  // past the last match.
  for (size_t at = text.find("\n" + start); at != std::string::npos; at = text.find("\n" + start, at + 1)) ++count;
  return count;
}
