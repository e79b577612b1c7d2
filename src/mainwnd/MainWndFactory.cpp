/*
 * Makes the main window on the heap; if its constructor made no window handle, the object is
 * deleted and null is returned.
 */
#include "MainWndFactory.h"

#include "MainWnd.h"

CWnd* CreateMainWnd(ClientSession& session, int startMode, Updater* updater) {
  auto* window = new CMainWnd(session, startMode, updater);
  if (!window->m_hWnd) {
    delete window;
    return nullptr;
  }
  return window;
}
