#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The application object: start-up and shut-down hooks and the message loop.
// Exactly one exists per process.
class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  static CWinApp* Get();

  // Runs the application: InitInstance, the message loop while a main
  // window exists, ExitInstance. Returns the process exit code.
  int Main(HINSTANCE instance, const wchar_t* commandTail);

  virtual BOOL InitInstance();
  // Returns the exit code: the quit message's code, 0 by default.
  virtual int ExitInstance();

  // Offers a message to PreTranslateMessage of the window it is for and of
  // each of its parents up to the top-level window; true when one took it.
  static bool PreTranslate(MSG& msg);

  // Runs the loop until `keepRunning` returns false or WM_QUIT arrives.
  // A WM_QUIT is posted again so that outer loops end too.
  template <typename Predicate>
  static bool RunLoop(Predicate keepRunning);

  HINSTANCE m_hInstance = nullptr;
  std::wstring m_lpCmdLine;  // the command line without the program name
  CWnd* m_pMainWnd = nullptr;

 protected:
  int m_nExitCode = 0;

 private:
  static bool PumpOne(MSG& msg);
};

template <typename Predicate>
bool CWinApp::RunLoop(Predicate keepRunning) {
  MSG msg{};
  while (keepRunning()) {
    if (!PumpOne(msg)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
  }
  return true;
}
