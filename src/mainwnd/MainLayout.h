#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "Dpi.h"

// The main window's face: how large it is, where its six image buttons and
// its page area stand, where its links lead; what closing it means. Every
// place is written in 96-DPI units and scaled to the window's DPI.

enum MainButton : int { kBtnClose, kBtnMinimise, kBtnHome, kBtnPay, kBtnService, kBtnForum, kBtnSpare, kMainButtons };

using MainButtonRects = std::array<RECT, kMainButtons>;

// The face's size at 96 DPI (its 1x art).
inline constexpr SIZE kMainSize96{1132, 722};
inline constexpr RECT kMainPageRect{274, 205, 928, 619};

// The window's size at `dpi`.
SIZE MainWindowSize(int dpi);

// Window coordinates of the buttons at `dpi`; the spare one is never hit.
// Each button is as large as one cell of its art at that DPI, so the cell
// shown for hover and press starts exactly where the strip has it; buttons
// that touch at 96 DPI touch at every DPI, neither overlapping nor apart.
MainButtonRects MainButtonLayout(int dpi = kBaseDpi);

// Window coordinates of the page area at `dpi`.
RECT MainPageRect(int dpi);

// The DPI the window lays itself out at on a monitor of `monitorDpi` whose
// work area is `workArea`: the monitor's, or less where the face would not
// fit (never below 96).
int MainLayoutDpi(int monitorDpi, SIZE workArea);

// Where the window opens on a monitor whose whole screen is `monitor`, and
// the DPI it lays itself out at. At 96 DPI it is centred on the screen; on a
// scaled display it takes the fitted DPI (MainLayoutDpi) and is centred on
// the work area.
struct MainPlacement {
  int dpi = kBaseDpi;
  RECT rect{};
};
MainPlacement PlaceMainWindow(int monitorDpi, const RECT& monitor, const RECT& workArea);

// A window of `size` centred in `area` (it may stick out on every side of
// an area smaller than itself).
RECT CentredIn(const RECT& area, SIZE size);

// Where the window goes after its DPI changed: the system's suggested
// rectangle when the window takes exactly its size; otherwise (the window
// was fitted to a smaller scale) `size` at the suggestion's corner, moved
// back into `workArea` as far as it fits there.
RECT PlaceAfterDpiChange(const RECT& suggested, SIZE size, const RECT& workArea);

// The buttons in reading order (top to bottom, left to right): the order
// Tab walks them and a screen reader lists them; the page area follows.
inline constexpr std::array<MainButton, 6> kMainReadingOrder{kBtnMinimise, kBtnClose,   kBtnHome,
                                                             kBtnService,  kBtnPay,     kBtnForum};

// What a screen reader calls a button: the word for a pictured one, the
// caption its art shows for a link; empty for the spare one.
std::wstring MainButtonName(int button);

// Where a link button leads (empty for the other buttons).
std::wstring MainLinkUrl(int button);

// Whether closing the main window ends the client, or only hides it in the
// tray (policy 1, unless the tray's Exit asked).
bool IsRealExit(int closeType, int forceExit);
