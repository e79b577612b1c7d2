#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "TempFolder.h"

// While alive, CoCreateInstance(CLSID_WebBrowser) in this user's processes (also ones started
// later by the test) creates the test browser control (testbrowser.dll next to the test program,
// or in the folder above it). The previous registration is restored when it goes away.
//
// Wine 8 looks classes up in the machine's classes only (a per-user class
// under HKCU\Software\Classes is not seen), so the class is registered in
// HKLM\Software\Classes of the test's throwaway prefix. Registrations may
// nest; the outermost one restores. A run that died while registered is
// mended by the next registration, which restores what was there before it.
class TestBrowserRegistration {
 public:
  TestBrowserRegistration();
  ~TestBrowserRegistration();
  TestBrowserRegistration(const TestBrowserRegistration&) = delete;
  TestBrowserRegistration& operator=(const TestBrowserRegistration&) = delete;
  bool Registered() const;

 private:
  bool m_registered = false;
};

// The view windows of test browser controls in process `processId` (0: any process).
std::vector<HWND> FindTestBrowserViews(DWORD processId = 0);
// The URL of the document the view has loaded (DocumentComplete fired and window.onload run);
// "" while loading or none.
std::wstring LoadedUrl(HWND view);
// Waits until some view in `processId` (0: any) has loaded a URL containing `urlPart`; null on
// time-out. Runs this thread's messages meanwhile (a control in this process loads on them).
// An error page ("res://...#<url>") counts only when `urlPart` itself asks for "res://".
HWND WaitForLoadedPage(DWORD processId, const std::wstring& urlPart, DWORD timeoutMs = 20000);
// The optical zoom (percent) the view's host set for the page it shows:
// 100 when the host set none, 0 when there is no such view.
int OpticalZoom(HWND view);
// Runs JScript in the view's current page, as the page's own script would (window.external is the
// client's). False when the view is gone or the script failed to run.
bool RunScriptInPage(HWND view, const std::wstring& script);
// "Clicks" the element with this id (runs its onclick) or, when no element has that id, the first link
// whose href contains the text (navigates, or for target="_blank" raises NewWindow3 first, as the real
// control does). False when nothing matched.
bool ClickInPage(HWND view, const std::wstring& idOrHref);

// While alive, the test controls of this process write their journal (the
// pages' keys, alerts, new windows and the like) to a file of its own.
class TestBrowserJournal {
 public:
  TestBrowserJournal();
  ~TestBrowserJournal();
  TestBrowserJournal(const TestBrowserJournal&) = delete;
  TestBrowserJournal& operator=(const TestBrowserJournal&) = delete;
  // Whether a line reads exactly `line`.
  bool Has(const std::string& line) const;
  // How many lines begin with `start`.
  int Count(const std::string& start) const;

 private:
  std::wstring Path() const { return m_folder / L"journal.txt"; }
  TempFolder m_folder;
};
