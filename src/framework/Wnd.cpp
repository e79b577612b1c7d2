/*
 * Binds CWnd objects to window handles through a window property and routes each message of the
 * framework's classes, or of a subclassed window, through StaticWindowProc. Each call holds a
 * HandlerFrame, so a deletion asked for inside a handler waits until the last frame ends. Posted
 * tasks are run as their message arrives. At WM_NCDESTROY, the tasks still queued are dropped, the
 * object is detached, and the end of the main window posts WM_QUIT.
 */
#include "Wnd.h"

#include <cwchar>

#include "WinApp.h"
#include "WindowTask.h"

namespace {
constexpr wchar_t kObjectProp[] = L"QeWndObject";
}

CWnd::~CWnd() {
  // A window still alive when its object goes away must not call into it.
  if (m_hWnd && IsWindow(m_hWnd)) {
    // With the property gone, StaticWindowProc finds no object for the messages DestroyWindow
    // sends, so they reach the default procedure and task messages are dropped there.
    RemovePropW(m_hWnd, kObjectProp);
    if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    CloseWindowTasks(m_hWnd);  // nobody is left to run them
    ::DestroyWindow(m_hWnd);
  }
}

std::wstring CWnd::RegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  wchar_t name[96];
  // The name encodes all four attributes and the module, so a later call with the same ones finds
  // the class already registered, while different ones get a class of their own.
  swprintf(name, 96, L"Qe:%p:%x:%p:%p:%p", static_cast<void*>(instance), style, static_cast<void*>(cursor),
           static_cast<void*>(background), static_cast<void*>(icon));
  WNDCLASSEXW existing{sizeof(existing)};
  if (!GetClassInfoExW(instance, name, &existing)) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = style;
    wc.lpfnWndProc = &CWnd::StaticWindowProc;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
  }
  return name;
}

BOOL CWnd::CreateEx(DWORD exStyle, const std::wstring& className, const wchar_t* windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu) {
  HWND hwnd = CreateWindowExW(exStyle, className.c_str(), windowName, style, x, y, width, height, parent, menu,
                              GetModuleHandleW(nullptr), this);
  if (!hwnd) return FALSE;
  if (FromHandle(hwnd) != this) {  // not one of our classes: nobody would call us
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

void CWnd::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  SetPropW(hwnd, kObjectProp, this);
  OpenWindowTasks(hwnd);  // the handle value may be one a closed window had
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Refused for a null handle, when this object already owns a window, or when the window already
  // has an object.
  if (!hwnd || m_hWnd || FromHandle(hwnd)) return FALSE;
  Attach(hwnd);
  // The replaced procedure is kept so DefWindowProc forwards to it, and it is put back at
  // WM_NCDESTROY or in the destructor.
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
  return TRUE;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<CWnd*>(GetPropW(hwnd, kObjectProp)) : nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

CWnd::HandlerFrame::~HandlerFrame() {
  // Whichever frame brings the depth back to zero deletes a pending object. For example, a handler
  // calling DestroyAndDelete holds depth 1 and DestroyAndDelete's frame makes 2. Deletion then
  // happens only when the outer handler's frame ends.
  if (--m_wnd->m_nHandlerDepth == 0 && m_wnd->m_bDeletePending) delete m_wnd;
}

void CWnd::DestroyAndDelete() {
  HandlerFrame frame(this);  // keeps the object through the destruction below
  m_bDeletePending = true;
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

void CWnd::DeleteWhenIdle() {
  // Outside any handler this frame is the only one, so its end deletes the object at once.
  HandlerFrame frame(this);
  m_bDeletePending = true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(message, wParam, lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NCDESTROY) return WindowProc(message, wParam, lParam);

  // The handler runs while the object is still attached; after the detaching below, later messages
  // for this handle find no object.
  const LRESULT result = WindowProc(message, wParam, lParam);
  HWND hwnd = m_hWnd;
  CloseWindowTasks(hwnd);  // tasks for a window that is gone are freed, never run
  RemovePropW(hwnd, kObjectProp);
  if (m_pfnSuper) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  m_hWnd = nullptr;
  CWinApp* app = CWinApp::Get();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    // Losing the main window ends the application's loop with exit code 0.
    PostQuitMessage(0);
  }
  // Last, since PostNcDestroy may ask for the object's deletion; the HandlerFrame in
  // StaticWindowProc holds that off until this call has returned.
  PostNcDestroy();
  return result;
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandle(hwnd);
  // WM_NCCREATE is the first message that carries the CREATESTRUCT; messages sent before it find
  // no object and go to the default procedure.
  if (!wnd && message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    wnd = static_cast<CWnd*>(create->lpCreateParams);
    if (wnd) wnd->Attach(hwnd);
  }
  if (!wnd) {
    if (message == WindowTaskMessage()) DropWindowTask(lParam);  // no object left to run it for
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Held across the dispatch, including WM_NCDESTROY, so a deletion asked for in any handler
  // happens only after it returns.
  HandlerFrame frame(wnd);
  try {
    if (message == WindowTaskMessage()) {
      RunWindowTask(lParam);
      return 0;
    }
    return wnd->Dispatch(message, wParam, lParam);
  } catch (...) {
    // No exception may unwind through the system's window code.
    return 0;
  }
}
