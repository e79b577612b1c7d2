#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ClientSession.h"
#include "GdiplusTest.h"
#include "MainWnd.h"
#include "TempFolder.h"
#include "resource.h"

// A main window made in the test process, with a settings file of its own
// that is gone before and after each test; the window is closed for real
// (not hidden in the tray) when the test ends.
class MainWindowFixture : public GdiplusOleTest {
 protected:
  void SetUp() override {
    ini = ProgramFolder() + L"static.ini";
    DeleteFileW(ini.c_str());
  }
  void TearDown() override {
    if (window && window->m_hWnd) {
      SendMessageW(window->m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);  // closed for real, whatever the close policy
    }
    window.reset();
    DeleteFileW(ini.c_str());
  }

  std::wstring ini;
  // The application's part: what the windows share, outliving them.
  ClientSession session;
  std::unique_ptr<CMainWnd> window;
};
