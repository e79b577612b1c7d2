#pragma once

#include <windows.h>

#include <vector>

// Hiding a window leaves the windows it owns on screen. These hide the
// visible windows `owner` owns (an open prompt or dialog; not tool tips,
// which come back by themselves) and show them again with it.
std::vector<HWND> HideOwnedPopups(HWND owner);
void ShowPopupsAgain(HWND owner, const std::vector<HWND>& popups);
