/*
 * Tests the pure button logic over vectors of SkinButton, where state 0 is normal, 1 lit and 2
 * pressed. Row lays three 10x10 buttons at x 0, 20 and 40, leaving gaps at 10–20 and 30–40 that
 * hit nothing. HitTest picks an index. TrackHover changes states and reports which indices need
 * repainting and whether any state changed. PressButton and ReleaseButton then work on the lit
 * state: a press only takes effect on a lit button, and a release reports the index under the
 * point and whether it acts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SkinButton.h"

namespace {
// Three buttons in a row, as a dialog lays out close, OK and Cancel.
std::vector<SkinButton> Row(int a = 0, int b = 0, int c = 0) {
  return {SkinButton{RECT{0, 0, 10, 10}, a}, SkinButton{RECT{20, 0, 30, 10}, b},
          SkinButton{RECT{40, 0, 50, 10}, c}};
}

std::vector<int> States(const std::vector<SkinButton>& buttons) {
  std::vector<int> s;
  for (const auto& b : buttons) s.push_back(b.state);
  return s;
}
}  // namespace

// The first rectangle containing the point wins. The right edge is exclusive, so (10,2) falls
// outside the first rectangle and before the second.
TEST(SkinButton, HitTestTakesTheFirstRectangleHolding) {
  std::vector<SkinButton> overlapping{SkinButton{RECT{0, 0, 10, 10}}, SkinButton{RECT{5, 5, 15, 15}}};
  EXPECT_EQ(HitTest(overlapping, POINT{7, 7}), 0);
  EXPECT_EQ(HitTest(overlapping, POINT{12, 12}), 1);
  EXPECT_EQ(HitTest(overlapping, POINT{10, 2}), -1);  // right edge is outside
  EXPECT_EQ(HitTest(overlapping, POINT{-1, -1}), -1);
  std::vector<SkinButton> spare{SkinButton{RECT{-1, -1, -2, -2}}};
  // Right and bottom lie before left and top, so the rectangle holds no point, not even its own
  // corner.
  EXPECT_EQ(HitTest(spare, POINT{-1, -1}), -1);  // an empty rectangle is never hit
}

TEST(SkinButton, HoverRules) {
  struct Case {
    const char* name;
    std::vector<int> before;
    POINT pt;
    HoverRule rule;
    std::vector<int> after;
    std::vector<int> repaint;
    bool changed;
  };
  // The last case shows that repaint and changed are independent: leaving every button repaints
  // all three even when none changed.
  const Case cases[] = {
      {"entering lights only that button", {0, 0, 0}, {25, 5}, HoverRule::KeepOthers, {0, 1, 0}, {1}, true},
      {"others keep their light", {1, 0, 0}, {25, 5}, HoverRule::KeepOthers, {1, 1, 0}, {1}, true},
      {"a lit button repaints nothing", {0, 1, 0}, {25, 5}, HoverRule::KeepOthers, {0, 1, 0}, {}, false},
      {"pressed stays pressed", {0, 2, 0}, {25, 5}, HoverRule::KeepOthers, {0, 2, 0}, {}, false},
      {"clearing puts out the others", {1, 0, 1}, {25, 5}, HoverRule::ClearOthers, {0, 1, 0}, {0, 1, 2}, true},
      {"outside puts all out", {1, 0, 2}, {35, 5}, HoverRule::KeepOthers, {0, 0, 0}, {0, 1, 2}, true},
      {"outside repaints even when dark", {0, 0, 0}, {35, 5}, HoverRule::ClearOthers, {0, 0, 0}, {0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buttons = Row(c.before[0], c.before[1], c.before[2]);
    const HoverResult r = TrackHover(buttons, c.pt, c.rule);
    EXPECT_EQ(States(buttons), c.after);
    EXPECT_EQ(r.repaint, c.repaint);
    EXPECT_EQ(r.changed, c.changed);
  }
}

TEST(SkinButton, PressAndRelease) {
  auto buttons = Row(0, 1, 0);
  // Only a lit button (state 1) can be pressed. Button 0 is normal, so nothing happens.
  EXPECT_EQ(PressButton(buttons, POINT{5, 5}), -1);  // not lit: no pressed look
  EXPECT_EQ(PressButton(buttons, POINT{25, 5}), 1);
  EXPECT_EQ(States(buttons), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(PressButton(buttons, POINT{25, 5}), -1);  // already pressed

  // A release inside the pressed button with the third argument true acts and returns the button
  // to 0.
  ReleaseResult r = ReleaseButton(buttons, POINT{25, 5}, true);
  EXPECT_EQ(r.index, 1);
  EXPECT_TRUE(r.acts);
  EXPECT_EQ(buttons[1].state, 0);

  // The index is still found, but with the third argument false the release does not act.
  r = ReleaseButton(buttons, POINT{5, 5}, false);  // never entered
  EXPECT_EQ(r.index, 0);
  EXPECT_FALSE(r.acts);

  r = ReleaseButton(buttons, POINT{35, 5}, true);
  EXPECT_EQ(r.index, -1);
  EXPECT_FALSE(r.acts);
}

TEST(SkinButton, PointFromLParamKeepsNegativeCoordinates) {
  // MAKELPARAM stores -5 as the low word 0xFFFB. PointFromLParam must sign-extend it to -5 rather
  // than return 65531.
  const POINT p = PointFromLParam(MAKELPARAM(static_cast<WORD>(-5), 300));
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 300);
}
