#include "VgZideZer.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <gdiplus.h>

#include <cstdlib>
#include <vector>

#include "CrashGuard.h"
#include "Installer.h"
#include "MainWndFactory.h"
#include "StartCommand.h"
#include "Wnd.h"

namespace {
std::vector<std::wstring> SplitCommandLine() {
  std::vector<std::wstring> args;
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  return args;
}
}  // namespace

CVgZideZer::CVgZideZer() = default;

CVgZideZer::~CVgZideZer() = default;

BOOL CVgZideZer::InitInstance() {
  InstallCrashGuards();
  CWinApp::InitInstance();
  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no callback, background thread on
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);

  const StartCommand start = ParseStartCommand(m_lpCmdLine, SplitCommandLine());
  m_strCommand = start.command;
  if (start.delayMs > 0) Sleep(start.delayMs);

  // OLE is needed by the installer's shortcuts and by the browsers, which
  // come after the first frame; starting it costs time the face need not wait for.
  if (m_strCommand != L"ns") InitializeOle();
  if (m_strCommand != L"ns" && InstallIfNeeded(m_strCommand) == 0) {
    ExitInstance();
    std::exit(0);
  }

  const bool hidden = m_strCommand == L"-hh";
  m_mainWindow.reset(CreateMainWnd(hidden ? kStartHidden : kStartVisible));
  m_pMainWnd = m_mainWindow.get();
  if (HWND hwnd = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr) {
    ShowWindow(hwnd, hidden ? SW_HIDE : SW_SHOW);
    UpdateWindow(hwnd);
  }
  InitializeOle();  // before the message loop runs the posted creation of the page area
  return TRUE;
}

void CVgZideZer::InitializeOle() {
  if (!m_bOleInitialized) m_bOleInitialized = SUCCEEDED(OleInitialize(nullptr));
}

int CVgZideZer::ExitInstance() {
  m_mainWindow.reset();
  if (m_gdiplusToken) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
  if (m_bOleInitialized) {
    OleUninitialize();
    m_bOleInitialized = false;
  }
  return CWinApp::ExitInstance();
}
