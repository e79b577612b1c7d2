#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ClientSession.h"
#include "HealthWatchdog.h"
#include "UniqueHandle.h"
#include "Updater.h"
#include "Wnd.h"
#include "WinApp.h"

// The application object: decides between an installing run and the
// installed copy, and starts the main window visible or hidden. It owns
// what the client's windows share (the session) and makes the main window
// with it, so that state outlives every window.
class CVgZideZer : public CWinApp {
 public:
  CVgZideZer();
  ~CVgZideZer() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  ULONG_PTR m_gdiplusToken = 0;
  std::wstring m_strCommand;

 private:
  void InitializeOle();

  bool m_bOleInitialized = false;
  // This client's presence on its install, held while it runs (by the
  // first-frame watch while one is on).
  UniqueHandle m_installPresence;
  std::wstring m_strExePath;
  // Its step at start, the first frame of an applied version, the checks
  // the main window starts; outlives the main window.
  std::unique_ptr<Updater> m_updater;
  // What the windows share; declared before the main window, which it outlives.
  ClientSession m_session;
  // The main window object; freed after the loop, before GDI+ goes away.
  std::unique_ptr<CWnd> m_mainWindow;
};
