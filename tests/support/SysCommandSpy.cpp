/*
 * Subclasses one window by swapping its window procedure and keeping the old one, both to forward
 * to and to restore. A static pointer ties Proc to the latest spy.
 */
#include "SysCommandSpy.h"

SysCommandSpy::SysCommandSpy(HWND hwnd) : m_hwnd(hwnd) {
  s_spy = this;
  m_old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

SysCommandSpy::~SysCommandSpy() {
  if (IsWindow(m_hwnd)) SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_old));
  s_spy = nullptr;
}

LRESULT CALLBACK SysCommandSpy::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Masking the low four bits makes 0xF012 and the edge variants match, and returning 0 skips the
  // default handling.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MOVE) {
    ++s_spy->moves;
    return 0;
  }
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SIZE) {
    ++s_spy->sizes;
    return 0;
  }
  return CallWindowProcW(s_spy->m_old, hwnd, message, wParam, lParam);
}
