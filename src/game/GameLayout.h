#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "Dpi.h"

// The arithmetic of the game window: its size on a screen, its title-bar
// rectangles, its resize bands and what its browser navigates to. Values in,
// values out, so that it is checked without a window.
//
// Lengths are written in 96-DPI units; every function that places pixels
// takes the window's DPI and scales them (96 when left out).

inline constexpr int kGameCaptionHeight = 30;
inline constexpr int kGameTitleBarHeight = 40;
inline constexpr int kGameMinTrackWidth = 1050;
inline constexpr int kGameMinTrackHeight = 700;
inline constexpr SIZE kGameWindowSize96{1300, 820};

// 1300 x 820 (scaled) where the screen allows it; on a smaller screen the
// screen's width and its height less 80 (scaled).
SIZE GameWindowSize(int screenWidth, int screenHeight, int dpi = kBaseDpi);
// Centred, a little above the middle (room for a task bar).
POINT GameWindowOrigin(int screenWidth, int screenHeight, SIZE size, int dpi = kBaseDpi);

// Where the game window opens on a monitor whose whole screen is `monitor`
// and the DPI it lays itself out at. At 96 DPI: sized and placed from the
// screen (GameWindowSize, GameWindowOrigin), its top never above the
// screen's. On a scaled display: the monitor's DPI where 1300 x 820 scaled
// fits the work area, else the largest DPI at which it fits, else 96 with
// the smaller-screen size; the window stays inside the work area (its
// caption always reachable).
struct GamePlacement {
  int dpi = kBaseDpi;
  RECT rect{};
};
GamePlacement PlaceGameWindow(int monitorDpi, const RECT& monitor, const RECT& workArea);
// Where the window goes on a DPI change: the system's suggested rectangle
// at the new DPI where it fits the work area of the monitor it lands on;
// otherwise the window keeps its size in 96-DPI units at the largest DPI
// that fits (no larger than the work area even at 96), moved inside it.
GamePlacement PlaceOnDpiChange(int dpi, const RECT& suggested, const RECT& workArea);

// The smallest size the frame may be dragged to.
SIZE GameMinTrackSize(int dpi);
// The heights of the draggable caption and of the whole title bar.
inline int GameCaptionHeight(int dpi) { return ScaleToDpi(kGameCaptionHeight, dpi); }
inline int GameTitleBarHeight(int dpi) { return ScaleToDpi(kGameTitleBarHeight, dpi); }
// The browser's place in a client area of `width` x `height`: under the
// title bar, inside a 2-pixel frame.
RECT GameBrowserRect(int width, int height, int dpi);

// The 96-DPI sizes of the title-bar images (whole strips).
struct GameSkinSizes {
  SIZE pay{}, server{}, clear{}, boss{}, minimise{}, maximise{}, close{};
  SIZE trial{}, vip{}, logo{};
};
// The sizes of the shipped skin.
GameSkinSizes StandardGameSkinSizes();

inline constexpr RECT kEmptyRect{0, 0, -1, -1};

struct TitleBarRects {
  RECT pay{}, server{}, clear{}, boss{}, minimise{}, maximise{}, close{};
  RECT caption{};  // the draggable strip
  RECT title{};    // where the title text goes (it starts 3 pixels below the top)
  RECT logo{};
  RECT trial = kEmptyRect;
  RECT vip = kEmptyRect;
};

// Lays the title bar out for a window `width` wide at `dpi`, from the right
// edge leftwards, each button as large as its image's cell at `dpi`. The
// trial-account button stands left of the pay button while shown; the
// customer-service (VIP) button once the service is set up, left of the
// trial button when that is shown. The caption strip ends 5 pixels left of
// the leftmost of them.
TitleBarRects LayoutTitleBar(int width, const GameSkinSizes& sizes, bool trialShown, bool vipShown,
                             int dpi = kBaseDpi);

// Where the clear-cache spinner turns inside the clear button, and the parts
// of the button around it (repainted without the spinner, so that it does
// not flicker).
RECT SpinnerRect(const RECT& clear, const SIZE& spinnerCell, int dpi);
std::array<RECT, 4> AroundSpinner(const RECT& clear, int dpi);

// The resize band under a client point of a frameless window whose client
// rectangle is `client`; HTNOWHERE when the point is in none of them.
LRESULT GameHitTest(POINT client, const RECT& client_rect, int dpi = kBaseDpi);
// The cursor for a hit-test code (IDC_SIZEWE, ..., IDC_ARROW).
const wchar_t* CursorForHit(LRESULT hit);
// The WM_SYSCOMMAND that starts sizing or moving from a hit-test code;
// 0 for codes that start nothing.
UINT SysCommandForHit(LRESULT hit);

// A navigation to "client://loadgame..." loads the address that follows it
// from "http:" or "https:" on, when that is a web address and not itself a
// loader address; otherwise, and for other URLs, nothing.
std::optional<std::wstring> LoadGameTarget(const std::wstring& url);

// The title-bar text: the product and the server, or nothing at all for an
// empty server name.
std::wstring GameTitleText(const std::wstring& serverName);

inline constexpr int kSpinnerCells = 8;
// Which cell of the 8-cell spinner strip the tick shows: 0..7, then 1..7
// over again.
int SpinnerCell(long tick);
// Whether the spinner has just finished a round (the next cell would be 1).
bool SpinnerRoundEnds(long tick);
// Which frame of the trial-button round a tick is: ten per round.
inline constexpr int kTrialCellsPerRound = 10;
inline int TrialCell(long tick) { return static_cast<int>(tick % kTrialCellsPerRound); }
// The trial image has one picture fewer than a round has frames: the last
// frame keeps the picture before it on screen.
inline constexpr int kTrialImageCells = 9;
inline int TrialImageCell(int cell) { return cell < kTrialImageCells ? cell : kTrialImageCells - 1; }
