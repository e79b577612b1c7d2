#pragma once

#include <windows.h>

#include <array>
#include <string>

// The main window's face: where its six image buttons stand and where its
// links lead; what closing it means.

enum MainButton : int { kBtnClose, kBtnMinimise, kBtnHome, kBtnPay, kBtnService, kBtnForum, kBtnSpare, kMainButtons };

using MainButtonRects = std::array<RECT, kMainButtons>;

// Window coordinates of the buttons; the spare one is never hit.
MainButtonRects MainButtonLayout();
inline constexpr RECT kMainPageRect{274, 205, 928, 619};

// Where a link button leads (empty for the other buttons).
std::wstring MainLinkUrl(int button);

// Whether closing the main window ends the client, or only hides it in the
// tray (policy 1, unless the tray's Exit asked).
bool IsRealExit(int closeType, int forceExit);
