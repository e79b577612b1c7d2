#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ClientSession.h"
#include "HealthWatchdog.h"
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
  // This client's presence on its install, held while it runs.
  HANDLE m_hInstallClaim = nullptr;
  std::wstring m_strExePath;
  // Watches the first start of an applied version for its first frame.
  std::unique_ptr<HealthWatchdog> m_firstFrameWatch;
  // What the windows share; declared before the main window, which it outlives.
  ClientSession m_session;
  // The main window object; freed after the loop, before GDI+ goes away.
  std::unique_ptr<CWnd> m_mainWindow;
};
