#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The installed client as another program sees it: its process and its
// windows, driven with the messages a player's mouse would send.

// True once `done` holds, looking every 50 ms for at most `limitMs`.
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs = 20000);

// The first visible top-level window of `process` with window text `title`
// that is not `except`; null when none.
HWND FindVisibleTopLevel(DWORD process, const std::wstring& title, HWND except = nullptr);
// The same, waited for; null on time-out.
HWND WaitForVisibleTopLevel(DWORD process, const std::wstring& title, HWND except = nullptr, DWORD limitMs = 30000);

// A click with the left button at `point` (client coordinates): the pointer
// moves there, then the button goes down and up.
void ClickAt(HWND window, POINT point);
// The pointer only moves there and the button goes up (no press), as after
// a press that began elsewhere: for buttons that act on release.
void ReleaseAt(HWND window, POINT point);

RECT ScreenRect(HWND window);
POINT Centre(const RECT& r);
// `r` (client coordinates of `window`) in screen coordinates.
RECT ClientToScreenRect(HWND window, const RECT& r);
