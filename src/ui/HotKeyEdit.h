#pragma once

#include <windows.h>

#include "Wnd.h"

// The system hot-key field (msctls_hotkey32) as a framework window. The
// system's field passes Tab by (it would move the focus in a dialog); this
// one takes it as a key like any other, with the modifiers held, so that a
// boss key may be Ctrl+Tab. Leaving the field is F6's work.
class CHotKeyEdit : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  // Key code in the low byte, HOTKEYF_* flags in the high byte.
  void SetHotKey(WORD keyAndFlags);
  WORD GetHotKey() const;
};

// The display name of a hot-key field value: the modifiers pressed, in the
// order Ctrl, Shift, Alt, each followed by " + ", then the key; empty for
// no key and no modifiers.
std::wstring HotKeyName(BYTE virtualKey, BYTE hotKeyFlags);
