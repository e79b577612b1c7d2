#include "MainWndFactory.h"

#include "MainWnd.h"

CWnd* CreateMainWnd(int startMode) {
  auto* window = new CMainWnd(startMode);
  if (!window->m_hWnd) {
    delete window;
    return nullptr;
  }
  return window;
}
