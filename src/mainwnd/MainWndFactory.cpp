#include "MainWndFactory.h"

#include "MainWnd.h"

CWnd* CreateMainWnd(int startMode, Updater* updater) {
  auto* window = new CMainWnd(startMode, updater);
  if (!window->m_hWnd) {
    delete window;
    return nullptr;
  }
  return window;
}
