#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GdiplusTest.h"
#include "LayeredSkin.h"
#include "SkinImage.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
class LayeredSkinTest : public GdiplusTest {};

class PlainWnd : public CWnd {
 public:
  bool Create(int x, int y, int w, int h, HBRUSH brush) {
    return CreateEx(WS_EX_TOOLWINDOW, RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), brush, nullptr), L"plain",
                    WS_POPUP, x, y, w, h, nullptr, nullptr);
  }
};

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::vector<std::uint32_t> Block(const LayeredSkin& skin, const RECT& r) {
  std::vector<std::uint32_t> out;
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) out.push_back(skin.Pixels()[y * skin.Size().cx + x]);
  }
  return out;
}

std::uint32_t Alpha(const LayeredSkin& skin, int x, int y) { return skin.Pixels()[y * skin.Size().cx + x] >> 24; }

constexpr RECT kClose{942, 123, 971, 152};
constexpr RECT kHome{322, 156, 432, 196};
}  // namespace

TEST_F(LayeredSkinTest, WindowTakesTheFaceSizeAndAlpha) {
  SkinImage face;
  SkinImage close;
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_FACE, face));
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_CLOSE, close));
  PlainWnd wnd;
  ASSERT_TRUE(wnd.Create(100, 80, 10, 10, nullptr));
  LayeredSkin skin;
  std::vector<SkinButton> buttons{SkinButton{kClose, 0, &close}};
  ASSERT_TRUE(UpdateLayeredSkin(wnd.m_hWnd, skin, face, buttons));

  EXPECT_TRUE(GetWindowLongPtrW(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  RECT rc{};
  GetWindowRect(wnd.m_hWnd, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 80);
  EXPECT_EQ(rc.right - rc.left, 1132);
  EXPECT_EQ(rc.bottom - rc.top, 722);

  // The composed frame keeps the face's alpha: clear surroundings, opaque panel.
  EXPECT_EQ(Alpha(skin, 10, 10), 0u);
  EXPECT_EQ(Alpha(skin, 1120, 700), 0u);
  EXPECT_EQ(Alpha(skin, 600, 400), 255u);
  EXPECT_EQ(Alpha(skin, 956, 137), 255u);  // the close button's middle
  wnd.DestroyWindow();
}

TEST_F(LayeredSkinTest, TransparentPixelsLetTheMouseThrough) {
  SkinImage face;
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_FACE, face));
  PlainWnd below;
  ASSERT_TRUE(below.Create(0, 0, 1400, 900, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  ShowWindow(below.m_hWnd, SW_SHOWNOACTIVATE);
  PlainWnd wnd;
  ASSERT_TRUE(wnd.Create(100, 80, 10, 10, nullptr));
  SetWindowPos(wnd.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LayeredSkin skin;
  ASSERT_TRUE(skin.Update(wnd.m_hWnd, face, {}));
  ShowWindow(wnd.m_hWnd, SW_SHOWNOACTIVATE);
  PumpPending();

  ASSERT_EQ(Alpha(skin, 10, 10), 0u);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 600, 80 + 400}), wnd.m_hWnd);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 10, 80 + 10}), below.m_hWnd);
  // The crest stands above the panel: the shape is the face's, not a rectangle.
  ASSERT_EQ(Alpha(skin, 589, 50), 255u);
  ASSERT_EQ(Alpha(skin, 300, 50), 0u);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 589, 80 + 50}), wnd.m_hWnd);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 300, 80 + 50}), below.m_hWnd);
  wnd.DestroyWindow();
  below.DestroyWindow();
}

TEST_F(LayeredSkinTest, HoverChangesRepaintOnlyTheButtonAndRestoreTheFace) {
  SkinImage face;
  SkinImage close;
  SkinImage home;
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_FACE, face));
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_CLOSE, close));
  ASSERT_TRUE(LoadPngResource(IDP_LINK_HOME, home));
  PlainWnd wnd;
  ASSERT_TRUE(wnd.Create(0, 0, 10, 10, nullptr));
  LayeredSkin skin;
  std::vector<SkinButton> buttons{SkinButton{kClose, 0, &close}, SkinButton{kHome, 0, &home}};
  ASSERT_TRUE(skin.Update(wnd.m_hWnd, face, buttons));
  const auto closeNormal = Block(skin, kClose);
  const auto homeNormal = Block(skin, kHome);
  const auto elsewhere = Block(skin, RECT{300, 300, 340, 340});

  buttons[0].state = 1;
  ASSERT_TRUE(skin.Update(wnd.m_hWnd, face, buttons));
  EXPECT_NE(Block(skin, kClose), closeNormal);
  EXPECT_EQ(Block(skin, kHome), homeNormal);

  buttons[0].state = 0;
  buttons[1].state = 1;
  ASSERT_TRUE(skin.Update(wnd.m_hWnd, face, buttons));
  EXPECT_EQ(Block(skin, kClose), closeNormal);
  EXPECT_NE(Block(skin, kHome), homeNormal);

  // A button that goes away leaves the bare face, not its last look.
  buttons.pop_back();
  ASSERT_TRUE(skin.Update(wnd.m_hWnd, face, buttons));
  EXPECT_NE(Block(skin, kHome), homeNormal);
  EXPECT_EQ(Block(skin, RECT{300, 300, 340, 340}), elsewhere);
  wnd.DestroyWindow();
}

TEST_F(LayeredSkinTest, NoFaceNoUpdate) {
  SkinImage missing;
  PlainWnd wnd;
  ASSERT_TRUE(wnd.Create(0, 0, 10, 10, nullptr));
  LayeredSkin skin;
  EXPECT_FALSE(skin.Update(wnd.m_hWnd, missing, {}));
  EXPECT_FALSE(GetWindowLongPtrW(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  wnd.DestroyWindow();
}
