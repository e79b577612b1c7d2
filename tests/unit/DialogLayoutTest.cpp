// The layouts of the dialogs and page windows at the common display scales.
// The expected rectangles are the 96-DPI design scaled by dpi / 96, rounded
// half away from zero; boxes that show art are as large as their scaled cell.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "BossKeyLayout.h"
#include "Dpi.h"
#include "JihuoWnd.h"
#include "PageWnd.h"
#include "PayWnd.h"
#include "SettingsLayout.h"
#include "SkinImage.h"
#include "SkinTable.h"
#include "VipLayout.h"
#include "skin_ids.h"

namespace {
// A rectangle's edges, compared and printed as one value.
std::array<LONG, 4> E(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
bool Inside(const RECT& inner, SIZE outer) {
  return inner.left >= 0 && inner.top >= 0 && inner.right <= outer.cx && inner.bottom <= outer.cy;
}
bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != 0;
}
// The size one cell of skin `id` has when drawn for `dpi`.
SIZE CellAt(UINT id, int dpi) {
  for (const SkinInfo& skin : SkinTable()) {
    if (skin.id != id) continue;
    const SIZE whole = ScaledSkinSize(id, SIZE{skin.width, skin.height}, dpi);
    if (skin.cells <= 1) return whole;
    return skin.strip == Strip::Horizontal ? SIZE{whole.cx / skin.cells, whole.cy}
                                           : SIZE{whole.cx, whole.cy / skin.cells};
  }
  return SIZE{};
}

constexpr int kDpis[] = {96, 120, 144, 192};
}  // namespace

TEST(DialogLayout, SettingsScalesFromItsDesign) {
  struct Case {
    int dpi;
    SIZE size;
    RECT ok, close, caption;
  } cases[] = {
      {96, {340, 200}, {140, 165, 210, 189}, {315, 12, 325, 22}, {0, 0, 340, 30}},
      {120, {425, 250}, {175, 206, 263, 236}, {394, 15, 407, 28}, {0, 0, 425, 38}},
      {144, {510, 300}, {210, 248, 315, 284}, {473, 18, 488, 33}, {0, 0, 510, 45}},
      {192, {680, 400}, {280, 330, 420, 378}, {630, 24, 650, 44}, {0, 0, 680, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const SettingsLayout l = LayOutSettings(c.dpi);
    EXPECT_EQ(l.size.cx, c.size.cx);
    EXPECT_EQ(l.size.cy, c.size.cy);
    EXPECT_EQ(E(l.ok), E(c.ok));
    EXPECT_EQ(E(l.close), E(c.close));
    EXPECT_EQ(E(l.caption), E(c.caption));
    // The frame covers the window edge to edge and the body meets the caption.
    EXPECT_EQ(l.frame[0].to.right, l.frame[1].to.left);
    EXPECT_EQ(l.frame[1].to.right, l.size.cx);
    EXPECT_EQ(l.frame[3].to.right, l.size.cx);
    EXPECT_EQ(l.frame[4].to.bottom, l.size.cy);
    EXPECT_EQ(l.body.top, l.frame[0].to.bottom);
    // The frame's pieces are cut from inside its scaled image.
    for (const SettingsLayout::Slice& slice : l.frame) EXPECT_TRUE(Inside(slice.from, CellAt(IDP_SETTINGS_FRAME, c.dpi)));
  }
  EXPECT_EQ(LayOutSettings(96).separatorWidth, 1);
  EXPECT_EQ(LayOutSettings(144).separatorWidth, 1);  // no blurred half pixel
  EXPECT_EQ(LayOutSettings(192).separatorWidth, 2);
}

TEST(DialogLayout, BossKeyScalesFromItsDesign) {
  struct Case {
    int dpi;
    SIZE size;
    RECT close, ok, field;
  } cases[] = {
      {96, {355, 169}, {344, 0, 355, 11}, {239, 73, 299, 94}, {134, 72, 225, 94}},
      {120, {444, 211}, {430, 0, 444, 14}, {299, 91, 374, 117}, {168, 90, 281, 118}},
      {144, {533, 254}, {516, 0, 533, 17}, {359, 110, 449, 142}, {201, 108, 338, 141}},
      {192, {710, 338}, {688, 0, 710, 22}, {478, 146, 598, 188}, {268, 144, 450, 188}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const BossKeyLayout l = LayOutBossKey(c.dpi);
    EXPECT_EQ(l.size.cx, c.size.cx);
    EXPECT_EQ(l.size.cy, c.size.cy);
    EXPECT_EQ(E(l.close), E(c.close));
    EXPECT_EQ(E(l.ok), E(c.ok));
    EXPECT_EQ(E(l.field), E(c.field));
    // The prompt ends where the field begins.
    EXPECT_EQ(l.prompt.right, l.field.left);
  }
}

TEST(DialogLayout, PageWindowsScaleFromTheirDesign) {
  struct Case {
    int dpi;
    SIZE vip;
    RECT vipClose, vipBrowser;
    POINT payOver1100;
    SIZE pay, activation;
  } cases[] = {
      {96, {831, 673}, {791, 2, 831, 22}, {0, 30, 831, 673}, {700, 40}, {238, 270}, {479, 287}},
      {120, {1039, 841}, {989, 3, 1039, 28}, {0, 38, 1039, 841}, {600, 50}, {298, 338}, {599, 359}},
      {144, {1247, 1010}, {1187, 3, 1247, 33}, {0, 45, 1247, 1010}, {500, 60}, {357, 405}, {719, 431}},
      {192, {1662, 1346}, {1582, 4, 1662, 44}, {0, 60, 1662, 1346}, {300, 80}, {476, 540}, {958, 574}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const VipLayout vip = LayOutVip(c.dpi);
    EXPECT_EQ(vip.size.cx, c.vip.cx);
    EXPECT_EQ(vip.size.cy, c.vip.cy);
    EXPECT_EQ(E(vip.close), E(c.vipClose));
    EXPECT_EQ(E(vip.browser), E(c.vipBrowser));
    EXPECT_EQ(vip.caption.bottom, vip.browser.top);  // the page meets the caption
    const POINT pay = PayPositionOverGame(1100, c.dpi);
    EXPECT_EQ(pay.x, c.payOver1100.x);
    EXPECT_EQ(pay.y, c.payOver1100.y);
    // The pay and activation windows are all page.
    EXPECT_EQ(ScaleSizeToDpi(CPayWnd::kSize96, c.dpi).cx, c.pay.cx);
    EXPECT_EQ(ScaleSizeToDpi(CPayWnd::kSize96, c.dpi).cy, c.pay.cy);
    EXPECT_EQ(ScaleSizeToDpi(CJihuoWnd::kSize96, c.dpi).cx, c.activation.cx);
    EXPECT_EQ(ScaleSizeToDpi(CJihuoWnd::kSize96, c.dpi).cy, c.activation.cy);
  }
  // Centred, also when larger than the owner (it then hangs over both sides).
  const std::pair<std::pair<SIZE, SIZE>, POINT> centred[] = {
      {{{1100, 700}, {719, 431}}, {190, 134}},
      {{{600, 400}, {1247, 1010}}, {-323, -305}},
  };
  for (const auto& [sizes, at] : centred) {
    const POINT got = CentredOver(sizes.first, sizes.second);
    EXPECT_EQ(got.x, at.x);
    EXPECT_EQ(got.y, at.y);
  }
}

// Whatever the scale, a box that shows art is exactly one scaled cell (so a
// strip never shows a sliver of its neighbour), every box lies inside its
// window and no two buttons share a pixel.
TEST(DialogLayout, ArtBoxesAreOneScaledCellInsideTheWindow) {
  std::vector<int> dpis(std::begin(kDpis), std::end(kDpis));
  dpis.insert(dpis.end(), {108, 168, 216, 288});
  for (int dpi : dpis) {
    SCOPED_TRACE(dpi);
    const SettingsLayout s = LayOutSettings(dpi);
    const BossKeyLayout b = LayOutBossKey(dpi);
    const VipLayout v = LayOutVip(dpi);
    const std::vector<std::pair<UINT, RECT>> cells = {
        {IDP_SETTINGS_CLOSE, s.close}, {IDP_DIALOG_CANCEL, s.cancel}, {IDP_OPTION_BOX, s.exit},
        {IDP_OPTION_BOX, s.tray},      {IDP_OPTION_BOX, s.autoStart}, {IDP_BOSS_CLOSE, b.close},
        {IDP_DIALOG_OK, b.ok},         {IDP_VIP_CLOSE, v.close},
    };
    for (const auto& [id, box] : cells) {
      SCOPED_TRACE(id);
      const SIZE cell = CellAt(id, dpi);
      EXPECT_EQ(SizeOf(box).cx, cell.cx);
      EXPECT_EQ(SizeOf(box).cy, cell.cy);
    }
    // The settings OK box is larger than its cells, which it shows centred.
    EXPECT_GE(SizeOf(s.ok).cx, CellAt(IDP_DIALOG_OK, dpi).cx);
    EXPECT_GE(SizeOf(s.ok).cy, CellAt(IDP_DIALOG_OK, dpi).cy);

    const std::vector<RECT> settingsButtons = {s.close, s.ok, s.cancel, s.exit, s.tray, s.autoStart};
    for (size_t i = 0; i < settingsButtons.size(); ++i) {
      EXPECT_TRUE(Inside(settingsButtons[i], s.size)) << testing::PrintToString(E(settingsButtons[i]));
      for (size_t j = i + 1; j < settingsButtons.size(); ++j) EXPECT_FALSE(Overlap(settingsButtons[i], settingsButtons[j]));
    }
    for (const RECT& r : {b.close, b.ok, b.field, b.prompt}) EXPECT_TRUE(Inside(r, b.size)) << testing::PrintToString(E(r));
    EXPECT_FALSE(Overlap(b.ok, b.field));
    for (const RECT& r : {v.close, v.icon, v.caption, v.browser}) EXPECT_TRUE(Inside(r, v.size)) << testing::PrintToString(E(r));
    EXPECT_EQ(v.close.right, v.size.cx);  // the close button keeps to the right edge
  }
}
