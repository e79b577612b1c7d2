#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Wnd.h"
#include "WinApp.h"

// The application object: decides between an installing run and the
// installed copy, and starts the main window visible or hidden.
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
  // Held while this process is its install's client.
  HANDLE m_hInstallClaim = nullptr;
  // The main window object; freed after the loop, before GDI+ goes away.
  std::unique_ptr<CWnd> m_mainWindow;
};
