#pragma once

#include <windows.h>

#include <string>

// Owns one HWND. The object is attached at WM_NCCREATE (or when a dialog or
// a foreign window is subclassed) and detached at WM_NCDESTROY; messages
// reach the virtual WindowProc, which each window implements as a switch.
class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Registers (once) a window class with these attributes whose procedure
  // is the framework's, and returns its name.
  static std::wstring RegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon);

  BOOL CreateEx(DWORD exStyle, const std::wstring& className, const wchar_t* windowName, DWORD style, int x,
                int y, int width, int height, HWND parent, HMENU menu);
  // Attaches to an existing window and routes its messages through WindowProc.
  BOOL SubclassWindow(HWND hwnd);

  // The attached object of a window, or null.
  static CWnd* FromHandle(HWND hwnd);

  HWND GetSafeHwnd() const { return m_hWnd; }
  BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Return TRUE to swallow the message before it is dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Runs after WM_NCDESTROY, once the object is detached; a window that
  // deletes itself calls DeleteWhenIdle here.
  virtual void PostNcDestroy() {}

  // The one way to delete a window object that may be inside one of its own
  // handlers, modal loops or PreTranslateMessage: deleting it there would
  // return into freed memory. Destroys the window now and deletes the
  // object as soon as no handler of it runs (at once when none does).
  void DestroyAndDelete();
  // The same for an object whose window is already gone.
  void DeleteWhenIdle();

  // Marks a handler of `wnd` as running for its lifetime; the last one to
  // end deletes an object whose deletion was asked for meanwhile.
  class HandlerFrame {
   public:
    explicit HandlerFrame(CWnd* wnd) : m_wnd(wnd) { ++m_wnd->m_nHandlerDepth; }
    ~HandlerFrame();
    HandlerFrame(const HandlerFrame&) = delete;
    HandlerFrame& operator=(const HandlerFrame&) = delete;

   private:
    CWnd* m_wnd;
  };

  HWND m_hWnd = nullptr;

 protected:
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Attach(HWND hwnd);

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_pfnSuper = nullptr;  // the replaced procedure of a subclassed window
  int m_nHandlerDepth = 0;
  bool m_bDeletePending = false;
};
