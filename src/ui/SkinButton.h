#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "SkinDraw.h"

class SkinImage;

// One image button of a skinned window: where it stands, which cell of its
// state strip shows (0 normal, 1 hover, 2 pressed; for option boxes 0
// unchecked, 1 checked) and the strip itself (not owned).
struct SkinButton {
  RECT rect{};
  int state = 0;
  const SkinImage* image = nullptr;
  Strip strip = Strip::Vertical;
  int cells = 0;  // see DrawStateCell; 0 = the rectangle is one cell
};

void DrawButton(Gdiplus::Graphics& g, const SkinButton& button);

// Index of the first button whose rectangle holds `pt`, or -1.
int HitTest(std::span<const SkinButton> buttons, POINT pt);

enum class HoverRule {
  KeepOthers,   // entering a button lights it; the others keep their state
  ClearOthers,  // entering a button lights it and puts out all the others
};

struct HoverResult {
  std::vector<int> repaint;  // buttons whose rectangles are to be invalidated
  bool changed = false;      // whether any state actually changed
  int hit = -1;              // the button under the pointer, or -1
};

// Mouse-move bookkeeping. Entering a button whose state is 0 sets it to 1
// and repaints it (with ClearOthers, every button). A button already lit is
// left alone. Outside every button all states become 0 and all buttons are
// repainted.
HoverResult TrackHover(std::span<SkinButton> buttons, POINT pt, HoverRule rule);

// Button press: a lit button (state 1) under `pt` becomes pressed (2).
// Returns its index, or -1 when no state changed.
int PressButton(std::span<SkinButton> buttons, POINT pt);

struct ReleaseResult {
  int index = -1;     // the first button under the pointer, or -1
  bool acts = false;  // its state showed that the mouse had entered it (1 or 2)
};

// Button release: reports the button under `pt` and whether it acts; with
// `resetState` the button's state goes back to 0.
ReleaseResult ReleaseButton(std::span<SkinButton> buttons, POINT pt, bool resetState);

// Invalidates (without erasing) the rectangles of the listed buttons.
void InvalidateButtons(HWND hwnd, std::span<const SkinButton> buttons, const std::vector<int>& which);

// Lets the system move a captionless window with the mouse.
void BeginWindowDrag(HWND hwnd);

// The hand cursor shown over links.
void SetLinkCursor();

// The client-coordinate point of a mouse message's lParam.
POINT PointFromLParam(LPARAM lParam);
