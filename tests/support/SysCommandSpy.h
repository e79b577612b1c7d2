#pragma once

#include <windows.h>

// Counts a window's requests to be moved (SC_MOVE, also the caption drag
// 0xF012) or sized (SC_SIZE and its edge variants), and keeps them from
// starting the system's modal move and size loops. One spy at a time.
class SysCommandSpy {
 public:
  explicit SysCommandSpy(HWND hwnd);
  ~SysCommandSpy();
  SysCommandSpy(const SysCommandSpy&) = delete;
  SysCommandSpy& operator=(const SysCommandSpy&) = delete;

  int moves = 0;
  int sizes = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static inline SysCommandSpy* s_spy = nullptr;
  HWND m_hwnd;
  WNDPROC m_old = nullptr;
};
