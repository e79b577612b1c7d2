#include "MainWndFactory.h"

#include "MainWnd.h"

CWnd* CreateMainWnd(ClientSession& session, int startMode) {
  auto* window = new CMainWnd(session, startMode);
  if (!window->m_hWnd) {
    delete window;
    return nullptr;
  }
  return window;
}
