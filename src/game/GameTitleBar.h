#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "GameLayout.h"
#include "SkinButton.h"
#include "SkinFonts.h"
#include "SkinImage.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

// Title-bar items, numbered as the hover index counts them (0 = none).
enum GameItem : int {
  kItemNone = 0,
  kItemServer = 1,
  kItemClear = 2,
  kItemBoss = 3,
  kItemMinimise = 4,
  kItemMaximise = 5,
  kItemClose = 6,
  kItemVip = 7,
  kItemPay = 8,
};
inline constexpr int kGameItems = 8;
// The trial-account badge: no hover item, but a button for the keyboard
// and for screen readers.
inline constexpr int kItemTrial = kGameItems + 1;

// What the title bar shows besides its buttons' states: the window's
// state and the animations' frames.
struct TitleBarScene {
  bool maximised = false;
  bool clearing = false;
  bool vipLit = true;        // the blinking VIP button in its lit phase (always when not blinking)
  bool vipBlinking = false;
  bool trialShown = false;
  int trialCell = -1;        // the trial badge's frame, -1 before the first
  int spinnerCell = -1;      // the spinner's frame, -1 when it stands still
  std::wstring serverName;   // named in the title
  std::optional<RECT> ring;  // the focus ring's item, if one shows
};

// The game window's title bar face: its art and title font at the window's
// DPI, where its items stand, their hover states and the boss-key tip, and
// the drawing of it all over the frame image stretched to the window.
class GameTitleBar {
 public:
  GameTitleBar();
  ~GameTitleBar();
  GameTitleBar(const GameTitleBar&) = delete;
  GameTitleBar& operator=(const GameTitleBar&) = delete;

  // Loads the art and the font at `dpi`.
  void Load(int dpi);
  // Lets go of the art, the font and the tip.
  void Release();
  // Places the items for a window `width` wide.
  void Layout(int width, bool trialShown, bool vipShown);
  int Dpi() const { return dpi_; }

  const TitleBarRects& Rects() const { return rects_; }
  SkinButton& Button(GameItem item) { return buttons_[item - 1]; }
  const SkinButton& Button(GameItem item) const { return buttons_[item - 1]; }
  int Hover() const { return hover_; }

  // The pointer at `point`: the item under it lights and the others go out
  // (a blinking VIP button keeps its own light); their places are repainted.
  // `vipShown`: the VIP button answers the pointer; `trialShown`: the trial
  // badge covers the pay button's left part. Returns the item under it.
  int TrackPointer(HWND window, POINT point, bool vipShown, bool vipBlinking, bool trialShown, bool clearing);
  // Repaints the clear-cache button (while it clears: around its spinner only).
  void InvalidateClearButton(HWND window, bool clearing) const;

  // Draws the part of the window that needs painting (all of it in window
  // coordinates) for a client area `width` x `height`.
  void Paint(Gdiplus::Graphics& g, int width, int height, const TitleBarScene& scene);

  // The pixel size of the image an item is drawn from (the whole strip),
  // the title font's pixel height and one spinner cell: all follow the DPI.
  SIZE ItemImageSize(GameItem item) const;
  float TitleFontHeight() const;
  SIZE SpinnerCellSize() const;

  // The boss-key tip over the window: made once, shown over the boss-key
  // button with the key's name.
  void CreateToolTip(HWND window);
  void ShowBossTip(bool show, std::wstring text);
  bool TipShown() const { return tipShown_; }
  HWND ToolTip() const { return toolTip_; }

 private:
  Gdiplus::Bitmap* Background(int width, int height);

  int dpi_ = kBaseDpi;
  // The frame image stretched to the window's size: made once per size, so
  // that a repaint (every animation frame) copies the dirty part of it
  // instead of stretching the whole image again.
  std::unique_ptr<Gdiplus::Bitmap> background_;
  SkinImage frame_, logo_, server_, close_, min_, clear_, clearing_, boss_, max_, restore_, spinner_, trial_,
      vipHover_, vip_, pay_;
  SkinFonts fonts_;
  TitleBarRects rects_;
  std::array<SkinButton, kGameItems> buttons_{};  // index = GameItem - 1
  int hover_ = kItemNone;
  HWND toolTip_ = nullptr;
  HWND window_ = nullptr;
  bool tipShown_ = false;
};
