#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The arithmetic of the game window: its size on a screen, its title-bar
// rectangles, its resize bands and what its browser navigates to. Values in,
// values out, so that it is checked without a window.

inline constexpr int kGameCaptionHeight = 30;
inline constexpr int kGameTitleBarHeight = 40;
inline constexpr int kGameMinTrackWidth = 1050;
inline constexpr int kGameMinTrackHeight = 700;

// 1300 x 820 where the screen allows it; on a smaller screen the screen's
// width and its height less 80.
SIZE GameWindowSize(int screenWidth, int screenHeight);
// Centred, a little above the middle (room for a task bar).
POINT GameWindowOrigin(int screenWidth, int screenHeight, SIZE size);

// Sizes of the title-bar images as loaded (whole strips).
struct GameSkinSizes {
  SIZE pay{}, server{}, clear{}, boss{}, minimise{}, maximise{}, close{};
};
// The sizes of the shipped skin.
GameSkinSizes StandardGameSkinSizes();

inline constexpr RECT kEmptyRect{0, 0, -1, -1};

struct TitleBarRects {
  RECT pay{}, server{}, clear{}, boss{}, minimise{}, maximise{}, close{};
  RECT caption{};  // the draggable strip
  RECT title{};    // where the title text goes
  RECT trial = kEmptyRect;
  RECT vip = kEmptyRect;
};

// Lays the title bar out for a window `width` wide. The trial-account button
// stands left of the pay button while shown; the customer-service (VIP)
// button once the service is set up, left of the trial button when that is
// shown. The caption strip ends 5 pixels left of the leftmost of them.
TitleBarRects LayoutTitleBar(int width, const GameSkinSizes& sizes, bool trialShown, bool vipShown);

// The resize band under a client point of a frameless window whose client
// rectangle is `client`; HTNOWHERE when the point is in none of them.
LRESULT GameHitTest(POINT client, const RECT& client_rect);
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
