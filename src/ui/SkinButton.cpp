/*
 * Implements the state bookkeeping for image buttons held in spans. HitTest finds the first
 * rectangle holding a point. TrackHover, PressButton and ReleaseButton move each button's state
 * from 0 to 1 to 2 and back, and report which rectangles to invalidate. InvalidateButtons then
 * repaints those rectangles. The file also has small helpers: starting a window drag, showing the
 * hand cursor, and reading a point from lParam.
 */
#include "SkinButton.h"

#include <objbase.h>
#include <gdiplus.h>

#include "SkinImage.h"

void DrawButton(Gdiplus::Graphics& g, const SkinButton& button) {
  if (!button.image) return;
  DrawStateCell(g, button.image->Get(), button.rect, button.state, button.strip, button.cells);
}

int HitTest(std::span<const SkinButton> buttons, POINT pt) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (PtInRect(&buttons[i].rect, pt)) return static_cast<int>(i);
  }
  return -1;
}

HoverResult TrackHover(std::span<SkinButton> buttons, POINT pt, HoverRule rule) {
  HoverResult result;
  result.hit = HitTest(buttons, pt);
  if (result.hit >= 0) {
    SkinButton& hit = buttons[result.hit];
    // A button that is already lit or pressed returns with `changed` false and an empty repaint
    // list.
    if (hit.state != 0) return result;
    hit.state = 1;
    result.changed = true;
    if (rule == HoverRule::KeepOthers) {
      result.repaint.push_back(result.hit);
      return result;
    }
    // With ClearOthers every button is listed for repaint, even those whose state did not change.
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (static_cast<int>(i) != result.hit) buttons[i].state = 0;
      result.repaint.push_back(static_cast<int>(i));
    }
    return result;
  }
  // The pointer is over no button: `changed` is set only if some state was non-zero.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].state != 0) result.changed = true;
    buttons[i].state = 0;
    result.repaint.push_back(static_cast<int>(i));
  }
  return result;
}

int PressButton(std::span<SkinButton> buttons, POINT pt) {
  const int hit = HitTest(buttons, pt);
  // Only a lit button is pressed. One the pointer never lit (state 0) returns -1.
  if (hit < 0 || buttons[hit].state != 1) return -1;
  buttons[hit].state = 2;
  return hit;
}

ReleaseResult ReleaseButton(std::span<SkinButton> buttons, POINT pt, bool resetState) {
  ReleaseResult result;
  result.index = HitTest(buttons, pt);
  if (result.index < 0) return result;
  result.acts = buttons[result.index].state != 0;
  if (resetState) buttons[result.index].state = 0;
  return result;
}

void InvalidateButtons(HWND hwnd, std::span<const SkinButton> buttons, const std::vector<int>& which) {
  for (int i : which) {
    // Indices out of range, such as -1 from HitTest, are skipped.
    if (i >= 0 && static_cast<size_t>(i) < buttons.size()) InvalidateRect(hwnd, &buttons[i].rect, FALSE);
  }
}

void BeginWindowDrag(HWND hwnd) {
  // Releasing the capture first lets the system's move loop take the mouse.
  ReleaseCapture();
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void SetLinkCursor() { SetCursor(LoadCursorW(nullptr, IDC_HAND)); }

POINT PointFromLParam(LPARAM lParam) {
  // The casts to short keep negative coordinates: 0xFFFF in the low word becomes x = -1.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
