/*
 * Registers and runs the view window class, which forwards its messages to a ViewOwner. CreateView
 * passes the owner as the creation parameter, WM_NCCREATE stores it in GWLP_USERDATA, and later
 * messages find it there and call the matching OnView method. WM_NCDESTROY clears that slot before
 * telling the owner, so messages before creation or after destruction fall through to
 * DefWindowProc. Exceptions thrown by the owner are swallowed inside the window procedure.
 */
#include "ViewWindow.h"

#include "Module.h"

namespace {
ViewOwner* OwnerOf(HWND window) { return reinterpret_cast<ViewOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// cbData counts bytes, so it is halved into characters and an odd trailing byte is dropped.
// Trailing NULs are stripped, so a sender may include the terminator: 6 bytes holding "ab\0" give
// "ab".
std::wstring PayloadText(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData || data->cbData < sizeof(wchar_t)) return {};
  std::wstring text(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  ViewOwner* owner = OwnerOf(window);
  if (!owner) return DefWindowProcW(window, message, wParam, lParam);
  try {
    switch (message) {
      case kFetchMessage:
        owner->OnViewFetch(wParam);
        return 0;
      // Returning 1 skips the background erase and leaves all painting to OnViewPaint.
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        owner->OnViewPaint(dc, client);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_COPYDATA:
        // The owner's bool becomes the 1 or 0 that SendMessage returns to the sending test.
        return owner->OnViewCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData,
                                     PayloadText(reinterpret_cast<const COPYDATASTRUCT*>(lParam)))
                   ? 1
                   : 0;
      case WM_TIMER:
        // The timer is killed before the owner runs, so each SetTimer on this window yields a
        // single WM_TIMER.
        KillTimer(window, wParam);  // one-shot
        owner->OnViewTimer(wParam);
        return 0;
      case WM_KEYDOWN:
        owner->OnViewKey(wParam);
        return 0;
      case WM_LBUTTONUP:
        // The casts to short keep negative coordinates signed, as they can be when the mouse is
        // captured outside the client area.
        owner->OnViewClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
      case WM_NCDESTROY:
        RemovePropW(window, kOpticalZoomProperty);
        // The owner pointer is cleared before OnViewDestroyed, so any later message sees no owner
        // and goes straight to DefWindowProc.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        owner->OnViewDestroyed();
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing may cross back into the system.
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// When the class already exists, 1 is returned as a nonzero success marker rather than a real
// atom; callers use the result only as a bool. cbSize is set again because the structure has just
// been passed to GetClassInfoExW.
ATOM RegisterViewClass() {
  WNDCLASSEXW windowClass{sizeof(windowClass)};
  if (GetClassInfoExW(ModuleInstance(), kTestBrowserViewClass, &windowClass)) return 1;
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ViewProc;
  windowClass.hInstance = ModuleInstance();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kTestBrowserViewClass;
  return RegisterClassExW(&windowClass);
}
}  // namespace

HWND CreateView(HWND parent, const RECT& rect, ViewOwner* owner) {
  if (!RegisterViewClass()) return nullptr;
  // With no parent the view becomes a top-level popup. The owner travels in lpCreateParams to
  // WM_NCCREATE.
  return CreateWindowExW(0, kTestBrowserViewClass, L"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN,
                         rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                         ModuleInstance(), owner);
}

// UnregisterClassW fails while any window of the class still exists, so this belongs after every
// view has been destroyed.
void UnregisterViewClass() { UnregisterClassW(kTestBrowserViewClass, ModuleInstance()); }
