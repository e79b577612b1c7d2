/*
 * Keeps one global application object, runs InitInstance, and then pumps messages until WM_QUIT.
 * Before each message is dispatched, the framework windows from the target up to its top-level
 * window are offered the message through PreTranslateMessage.
 */
#include "WinApp.h"

#include "Wnd.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* CWinApp::Get() { return g_app; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

int CWinApp::Main(HINSTANCE instance, const wchar_t* commandTail) {
  m_hInstance = instance;
  m_lpCmdLine = commandTail ? commandTail : L"";
  // The loop runs only when initialisation produced a live main window. Otherwise the result of
  // ExitInstance is returned at once.
  if (InitInstance() && m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
    MSG msg{};
    while (PumpOne(msg)) {
    }
    m_nExitCode = static_cast<int>(msg.wParam);
  }
  return ExitInstance();
}

bool CWinApp::PumpOne(MSG& msg) {
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  // Zero means WM_QUIT and -1 means GetMessage failed, and both end the pump.
  if (got == 0 || got == -1) return false;
  if (!PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool CWinApp::PreTranslate(MSG& msg) {
  // Walks up the parent chain and stops after the first window without WS_CHILD.
  for (HWND hwnd = msg.hwnd; hwnd != nullptr;) {
    if (CWnd* wnd = CWnd::FromHandle(hwnd)) {
      CWnd::HandlerFrame frame(wnd);
      if (wnd->PreTranslateMessage(&msg)) return true;
    }
    if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;
    hwnd = GetParent(hwnd);
  }
  return false;
}
