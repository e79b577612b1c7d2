#pragma once

#include <windows.h>

#include "Wnd.h"

// The system hot-key field (msctls_hotkey32) as a framework window.
class CHotKeyEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  // Key code in the low byte, HOTKEYF_* flags in the high byte.
  void SetHotKey(WORD keyAndFlags);
  WORD GetHotKey() const;
};

// The display name of a hot-key field value: the modifiers pressed, in the
// order Ctrl, Shift, Alt, each followed by " + ", then the key; empty for
// no key and no modifiers.
std::wstring HotKeyName(BYTE virtualKey, BYTE hotKeyFlags);
