#pragma once

#include <windows.h>

#include <string>

// One child of a skinned window as the system's accessibility interface shows it.
struct AccessibleItem {
  std::wstring name;  // caption, or the Chinese word for a pictured button ("最小化", "关闭", ...)
  long role = 0;      // ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_LINK, ...
  RECT rect{};        // client coordinates, physical pixels (the window's own DPI layout)
  bool visible = true;  // hidden items are not children
  bool checked = false, hot = false, pressed = false, focusable = true;
  HWND window = nullptr;  // set for a child window: the child then is that window's own accessible object
};
