/*
 * Wraps the system hot-key control. Create initialises the control class, creates the window and
 * subclasses it. WindowProc catches Tab so that it becomes the field's key instead of moving the
 * focus. SetHotKey and GetHotKey pass the key-and-flags word through HKM messages, and HotKeyName
 * turns such a word into text using the keyboard layout's key names.
 */
#include "HotKeyEdit.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {
// Builds the GetKeyNameText argument: the scan code from MapVirtualKey goes in bits 16 to 23, and
// the extended flag in bit 24.
std::wstring KeyName(UINT virtualKey, bool extended) {
  LONG code = static_cast<LONG>(MapVirtualKeyW(virtualKey, 0)) << 16;
  if (extended) code |= 1L << 24;
  std::vector<wchar_t> buffer(128);
  for (;;) {
    const int length = GetKeyNameTextW(code, buffer.data(), static_cast<int>(buffer.size()));
    // A length reaching size minus 1 may be truncated, so the buffer doubles and the call is
    // retried. A zero result gives an empty name.
    if (length < static_cast<int>(buffer.size()) - 1) return std::wstring(buffer.data(), length > 0 ? length : 0);
    buffer.resize(buffer.size() * 2);
  }
}
}  // namespace

BOOL CHotKeyEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_HOTKEY_CLASS};
  InitCommonControlsEx(&init);
  HWND hwnd = CreateWindowExW(0, HOTKEY_CLASSW, L"", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return FALSE;
  // If subclassing fails, the new window is destroyed so that no unwrapped control is left behind.
  if (!SubclassWindow(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

LRESULT CHotKeyEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == VK_TAB) {
    BYTE flags = 0;
    // A negative GetKeyState means the key is held. With Ctrl held, for example, the field is set
    // to MAKEWORD(VK_TAB, HOTKEYF_CONTROL).
    if (GetKeyState(VK_SHIFT) < 0) flags |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) flags |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0) flags |= HOTKEYF_ALT;
    SetHotKey(MAKEWORD(VK_TAB, flags));
    InvalidateRect(m_hWnd, nullptr, TRUE);
    // As the field tells of a key it took itself.
    if (HWND parent = GetParent(m_hWnd)) {
      SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hWnd), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
    }
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    return 0;
  }
  // The character the Tab key made is the key just taken, not another one.
  if ((message == WM_CHAR || message == WM_SYSCHAR) && wParam == L'\t') return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

void CHotKeyEdit::SetHotKey(WORD keyAndFlags) { SendMessageW(m_hWnd, HKM_SETHOTKEY, keyAndFlags, 0); }

WORD CHotKeyEdit::GetHotKey() const { return LOWORD(SendMessageW(m_hWnd, HKM_GETHOTKEY, 0, 0)); }

std::wstring HotKeyName(BYTE virtualKey, BYTE flags) {
  // An all-zero value names nothing. Otherwise the modifiers come first, in a fixed order, and the
  // key last.
  if (virtualKey == 0 && flags == 0) return {};
  std::wstring name;
  if (flags & HOTKEYF_CONTROL) name += KeyName(VK_CONTROL, false) + L" + ";
  if (flags & HOTKEYF_SHIFT) name += KeyName(VK_SHIFT, false) + L" + ";
  if (flags & HOTKEYF_ALT) name += KeyName(VK_MENU, false) + L" + ";
  name += KeyName(virtualKey, (flags & HOTKEYF_EXT) != 0);
  return name;
}
