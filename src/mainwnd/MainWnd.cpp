#include "MainWnd.h"

CMainWnd* g_pMainWnd = nullptr;

CMainWnd::CMainWnd(int startMode) : m_bPageCreated(startMode == 1 ? 0 : 1) {}

CMainWnd::~CMainWnd() {
  if (g_pMainWnd == this) g_pMainWnd = nullptr;
}

bool AskExit(HWND mainWindow) {
  if (MessageBoxW(nullptr, L"确定要退出吗？", L"退出提示", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  if (mainWindow) SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  return true;
}
