#pragma once

#include <windows.h>

#include <string>

// The in-place window of a test browser control. Tests find it by its class
// name; its text is the URL of the loaded page.
inline constexpr wchar_t kTestBrowserViewClass[] = L"QeTestBrowserView";
// Posted to the view to load the pending page; wParam is the navigation's number.
inline constexpr UINT kFetchMessage = WM_APP + 0x51;
// The view's property holding the optical zoom (percent) of the page it
// shows: 100 until the host sets another for that page.
inline constexpr wchar_t kOpticalZoomProperty[] = L"QeTestOpticalZoom";
// WM_COPYDATA kinds a test sends to the view (UTF-16 payload).
inline constexpr ULONG_PTR kCopyRunScript = 1;
inline constexpr ULONG_PTR kCopyClick = 2;

// What the view asks of the control that owns it.
class ViewOwner {
 public:
  virtual void OnViewFetch(WPARAM navigation) = 0;
  virtual void OnViewPaint(HDC dc, const RECT& client) = 0;
  // True when the script ran or the click reached something.
  virtual bool OnViewCopyData(ULONG_PTR kind, const std::wstring& text) = 0;
  virtual void OnViewClick(POINT at) = 0;
  virtual void OnViewTimer(UINT_PTR timer) = 0;
  // A key pressed while the view has the keyboard focus.
  virtual void OnViewKey(WPARAM key) = 0;
  virtual void OnViewDestroyed() = 0;

 protected:
  ~ViewOwner() = default;
};

// A visible child of `parent`; null when it could not be made.
HWND CreateView(HWND parent, const RECT& rect, ViewOwner* owner);
void UnregisterViewClass();
