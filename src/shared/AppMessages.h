#pragma once

#include <windows.h>

// Messages between the client's windows. Values one window hands another
// do not travel in messages (any program may send these): the page area
// asks its owner to open the game with a call on the window thread
// (PageAreaOwner::OpenGame) and hands the customer-service request over as
// a posted task (PostTask), which carries its own copy of the parameter.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 100;      // tray icon -> main window; lParam = mouse message
inline constexpr UINT WM_CLOSEGAME = WM_USER + 102;       // game window -> main window: leave the game
inline constexpr UINT WM_CLOSEJIHUO = WM_USER + 104;      // activation window -> game window: close it
inline constexpr UINT WM_CLOSEPAY = WM_USER + 113;        // pay window -> game window: close it
inline constexpr UINT WM_SHOWVIPMSG = WM_USER + 203;      // service link ready -> game window; wParam 1 after a click
inline constexpr UINT WM_VIPMESSAGE = WM_USER + 205;      // plugin callback -> game window: blink the VIP button
inline constexpr UINT WM_CLOSEVIPMSG = WM_USER + 206;     // VIP window -> game window: it closes
inline constexpr UINT WM_SHOWCLIENT = WM_USER + 207;      // a second start of the install -> main window: show yourself
inline constexpr UINT WM_AFTERFIRSTFRAME = WM_USER + 209; // main window -> itself: the rest of start-up
inline constexpr UINT WM_PAGEKEYSOUT = WM_USER + 230;     // page area -> main window: F6 (or Tab outside its page) left it; wParam 1 backwards
// game window -> main window, sent: the player chose a new boss key, in the
// session now and registered on the main window already; save it and tell
// the install's other clients.
inline constexpr UINT WM_BOSSKEYCHOSEN = WM_USER + 232;  // 231 is WM_ACCESSIBLEPRESS (ui)

inline constexpr int kBossHotKeyId = 1224;
