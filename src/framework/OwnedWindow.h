#pragma once

#include <memory>

#include "Wnd.h"

// The one owner of a window object that another window made. Letting go of
// it is the window's end: the window is destroyed now and the object
// deleted once none of its own handlers, modal loops or PreTranslateMessage
// runs (CWnd::DestroyAndDelete), so a window ended from inside one of its
// handlers never returns into freed memory. The window learns of its end
// from its own WM_DESTROY, never from its owner's stack.
struct DestroyAndDeleteWindow {
  void operator()(CWnd* wnd) const {
    if (wnd) wnd->DestroyAndDelete();
  }
};

template <class Window>
using OwnedWindow = std::unique_ptr<Window, DestroyAndDeleteWindow>;
