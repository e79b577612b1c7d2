// Shows the skins on screen, for looking at them under Wine or Windows:
//   skin_gallery parts    every skin at its size, state cells side by side
//   skin_gallery face     the main window's face with its buttons, layered
//   skin_gallery windows  title bar and dialogs laid out as their windows draw them
//   skin_gallery scales   each skin at 1x, 1.5x and 2x side by side, pixel for pixel
// An optional second argument closes the gallery after that many seconds (0:
// stays open). For `scales`, further arguments name the skin ids to show
// (default: every skin but the two largest, the main face and the game frame).
#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LayeredSkin.h"
#include "SkinButton.h"
#include "SkinColors.h"
#include "SkinDraw.h"
#include "SkinFonts.h"
#include "SkinImage.h"
#include "SkinPaint.h"
#include "SkinTable.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
// The 1x art, filled for every table skin before the window opens and cleared before GDI+ shuts
// down.
std::map<UINT, SkinImage> g_images;
// The larger art sets, by 1x id.
std::map<UINT, SkinImage> g_images150;
std::map<UINT, SkinImage> g_images200;
// Skin ids for the scales page, from the command line or, when none are given, every table skin
// but two, tallest first.
std::vector<UINT> g_scaleIds;

// Null for an id the map does not hold; this lookup never adds entries.
Gdiplus::Image* Img(UINT id) {
  auto it = g_images.find(id);
  return it == g_images.end() ? nullptr : it->second.Get();
}

void Fill(Gdiplus::Graphics& g, Gdiplus::ARGB colour, int x, int y, int w, int h) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  g.FillRectangle(&brush, x, y, w, h);
}

// Dark ground with lighter 10-pixel squares; odd rows start at x = 10, so row y = 10 draws squares
// at 10, 30, 50 and so on, giving a chessboard.
void Checker(Gdiplus::Graphics& g, int w, int h) {
  Fill(g, 0xFF5A5F66, 0, 0, w, h);
  Gdiplus::SolidBrush light{Gdiplus::Color(0xFF6E747C)};
  for (int y = 0; y < h; y += 10) {
    for (int x = (y / 10) % 2 * 10; x < w; x += 20) g.FillRectangle(&light, x, y, 10, 10);
  }
}

void Label(Gdiplus::Graphics& g, const std::wstring& text, float x, float y, Gdiplus::ARGB colour = 0xFFFFFFFF) {
  // A prefix without Tahoma still has the song face the skins fall back to.
  Gdiplus::FontFamily tahoma(L"Tahoma");
  Gdiplus::FontFamily song(kFallbackFontFamily);
  // A family that fails to load reports a non-Ok status, which selects the fallback family.
  Gdiplus::Font font(tahoma.GetLastStatus() == Gdiplus::Ok ? &tahoma : &song, 11.0f, Gdiplus::FontStyleRegular,
                     Gdiplus::UnitPixel);
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  g.DrawString(text.c_str(), -1, &font, Gdiplus::PointF(x, y), &brush);
}

// Every skin but the main face, flowed in rows, each strip with its cells apart.
void PaintParts(Gdiplus::Graphics& g, int w, int h) {
  Checker(g, w, h);
  int x = 12, y = 8, rowHeight = 0;
  for (const SkinInfo& skin : SkinTable()) {
    if (skin.id == IDP_MAIN_FACE) continue;
    // A horizontal strip splits its width among its cells and a vertical one its height: a 75-wide
    // horizontal strip of 3 cells gives cw = 25.
    const int cw = skin.strip == Strip::Horizontal ? skin.width / skin.cells : skin.width;
    const int ch = skin.strip == Strip::Vertical ? skin.height / skin.cells : skin.height;
    const int gap = 6;
    // Cells side by side with 6-pixel gaps, at least 30 wide for the label: 3 cells of 25 need
    // 3*25 + 2*6 = 87.
    const int itemW = std::max(skin.cells * cw + (skin.cells - 1) * gap, 30);
    // Wraps to a new row 22 pixels below the tallest item so far when the item would cross the
    // right margin.
    if (x + itemW > w - 12) {
      x = 12;
      y += rowHeight + 22;
      rowHeight = 0;
    }
    Label(g, std::to_wstring(skin.id), static_cast<float>(x), static_cast<float>(y));
    for (int k = 0; k < skin.cells; ++k) {
      const RECT cell{x + k * (cw + gap), y + 14, x + k * (cw + gap) + cw, y + 14 + ch};
      DrawStateCell(g, Img(skin.id), cell, k, skin.strip);
    }
    x += itemW + 16;
    // Row height counts the 14-pixel label band above the cells.
    rowHeight = std::max(rowHeight, ch + 14);
  }
}

// Each chosen skin as a group of its three sets, each whole strip drawn at its
// own pixel size: any blur in a larger set is the art's, not the gallery's.
void PaintScales(Gdiplus::Graphics& g, int w, int h) {
  Checker(g, w, h);
  // Nearest-neighbour with half-pixel offset puts each source pixel on one screen pixel with no
  // smoothing.
  g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  const int gap = 8, margin = 12;
  int x = margin, y = 8, rowHeight = 0;
  for (UINT id : g_scaleIds) {
    // operator[] inserts an empty image for an id given on the command line that the table does
    // not hold.
    SkinImage* sets[] = {&g_images[id], &g_images150[id], &g_images200[id]};
    int groupW = 0, groupH = 0;
    for (SkinImage* img : sets) {
      groupW += img->Width() + gap;
      groupH = std::max(groupH, img->Height());
    }
    // The loop added a gap after the last set too, which is taken back here.
    groupW = std::max(groupW - gap, 120);  // room for the label
    // A group is never moved off the first place of a row, so one wider than the screen stays put
    // instead of leaving an empty row.
    if (x > margin && x + groupW > w - margin) {
      x = margin;
      y += rowHeight + 22;
      rowHeight = 0;
    }
    std::wstring label = std::to_wstring(id) + L"   1x | 1.5x | 2x";
    // Any of the three sets that tests false marks the label.
    if (std::any_of(std::begin(sets), std::end(sets), [](SkinImage* img) { return !*img; }))
      label += L"   (a set is missing)";
    Label(g, label, static_cast<float>(x), static_cast<float>(y));
    int ix = x;
    for (SkinImage* img : sets) {
      // Drawn at the image's own width and height, so the 1.5x and 2x sets appear larger than the
      // 1x.
      DrawWholeImage(g, img->Get(), ix, y + 14, ix + img->Width(), y + 14 + img->Height());
      ix += img->Width() + gap;
    }
    x += groupW + 24;
    rowHeight = std::max(rowHeight, groupH + 14);
  }
}

// The game window's title bar at W = 1300, as it lays out its buttons.
void PaintTitleBar(Gdiplus::Graphics& g, int top, int hover) {
  const int W = 1300, H = 60;
  Fill(g, 0xFF000000, 0, top, W, H);
  if (auto* frame = Img(IDP_GAME_FRAME)) {
    // The frame's top 30 rows stretch across the 1300-wide bar; its rows 30 to 500 are squeezed
    // into the remaining 30 pixels.
    g.DrawImage(frame, Gdiplus::Rect(0, top, W, 30), 0, 0, 800, 30, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(0, top + 30, W, H - 30), 0, 30, 800, 470, Gdiplus::UnitPixel);
  }
  if (auto* logo = Img(IDP_GAME_LOGO)) g.DrawImage(logo, 10, top + 5, 48, 29);
  struct Item {
    UINT id;
    int left, y, w, h;
    Strip strip;
  };
  // Buttons are placed from 391 pixels before the right edge, each after the previous one's width
  // and a gap of 5, 8 or 3: pay at 909, server select 989, clear cache 1059, boss key 1139, then
  // minimize 1212, maximize 1240 and close 1268.
  int x = W - 391;
  std::vector<Item> items;
  items.push_back({IDP_GAME_PAY, x, 9, 75, 22, Strip::Vertical});
  x += 75 + 5;
  items.push_back({IDP_GAME_SERVER_SELECT, x, 9, 65, 22, Strip::Vertical});
  x += 65 + 5;
  items.push_back({IDP_GAME_CLEAR_CACHE, x, 9, 75, 22, Strip::Vertical});
  x += 75 + 5;
  items.push_back({IDP_GAME_BOSS_KEY, x, 9, 65, 22, Strip::Vertical});
  x += 65 + 8;
  items.push_back({IDP_GAME_MINIMIZE, x, 7, 25, 25, Strip::Horizontal});
  x += 25 + 3;
  items.push_back({IDP_GAME_MAXIMIZE, x, 7, 25, 25, Strip::Horizontal});
  x += 25 + 3;
  items.push_back({IDP_GAME_CLOSE, x, 7, 25, 25, Strip::Horizontal});
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // hover is an index into items: -1 lights nothing, 2 lights clear cache; a lit button uses
    // state cell 1.
    DrawStateCell(g, Img(it.id), RECT{it.left, top + it.y, it.left + it.w, top + it.y + it.h},
                  static_cast<int>(i) == hover ? 1 : 0, it.strip);
  }
  // The trial button, in state cell 2, sits between the VIP badge and the buttons.
  DrawStateCell(g, Img(IDP_GAME_TRIAL), RECT{W - 532, top + 9, W - 396, top + 31}, 2, Strip::Vertical);
  if (auto* vip = Img(IDP_VIP_NORMAL))
    g.DrawImage(vip, Gdiplus::Rect(W - 612, top + 9, 75, 22), 0, 0, 75, 22, Gdiplus::UnitPixel);
  Gdiplus::FontFamily song(kFallbackFontFamily);
  Gdiplus::Font title(&song, 13.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush gold{Gdiplus::Color(SkinColor::kGameTitle)};
  g.DrawString(L"ZanduSablor--\u7535\u4FE1\u4E00\u533A(F9\u5237\u65B0)", -1, &title, Gdiplus::PointF(100.0f, top + 13.0f),
               &gold);
}

// Draws into a box, w by h with 200 by 20 by default, so text can wrap or be cut at its edges.
void Text(Gdiplus::Graphics& g, const wchar_t* s, Gdiplus::Font* font, Gdiplus::ARGB colour, float x, float y,
          float w = 200, float h = 20) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  g.DrawString(s, -1, font, Gdiplus::RectF(x, y, w, h), &format, &brush);
}

// The settings dialog (340 x 200) drawn as it draws itself.
void PaintSettings(Gdiplus::Graphics& g, int ox, int oy, int hover) {
  const int w = 340, h = 200;
  // Saving the state lets translation, clip and text hint be undone together at the end, so each
  // dialog drawn next starts from the page's own state.
  Gdiplus::GraphicsState saved = g.Save();
  g.TranslateTransform(static_cast<float>(ox), static_cast<float>(oy));
  g.SetClip(Gdiplus::Rect(0, 0, w, h));  // the window clips what reaches past it
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  if (auto* frame = Img(IDP_SETTINGS_FRAME)) {
    // The 340-wide caption is copied in two pieces, 150 and 190 wide, each at its source size.
    g.DrawImage(frame, Gdiplus::Rect(0, 0, w - 190, 33), 0, 0, 150, 33, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(w - 190, 0, 190, 33), 150, 0, 190, 33, Gdiplus::UnitPixel);
    // The side borders stretch a 10-row slice of the frame down the dialog; the clip trims what
    // reaches past the bottom.
    g.DrawImage(frame, Gdiplus::Rect(0, 33, 2, h - 2), 0, 33, 2, 10, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(w - 2, 33, 2, h - 32), 338, 33, 2, 10, Gdiplus::UnitPixel);
    // The bottom border stretches one source column across the width.
    g.DrawImage(frame, Gdiplus::Rect(2, h - 2, w - 2, 2), 2, 186, 1, 2, Gdiplus::UnitPixel);
  }
  Gdiplus::SolidBrush body{Gdiplus::Color(SkinColor::kSettingsBody)};
  g.FillRectangle(&body, RectFromBounds(2, 33, w - 1, h - 2));
  // hover picks one control to light: 0 the close button, 1 OK, 2 Cancel; -1 lights none.
  DrawStateCell(g, Img(IDP_SETTINGS_CLOSE), RECT{w - 25, 12, w - 15, 22}, hover == 0 ? 1 : 0, Strip::Vertical);
  // Fonts are created anew on each call from the two sizes listed.
  SkinFonts fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12.0f, 13.0f});
  {
    Gdiplus::SolidBrush white{Gdiplus::Color(SkinColor::kDialogCaption)};
    g.DrawString(L"\u63D0\u793A", -1, fonts.fonts[1].get(), Gdiplus::PointF(30, 5), &white);
  }
  // The three option boxes show state cells 0, 1 and 1 at rows 67, 87 and 137, beside the three
  // option texts.
  DrawStateCell(g, Img(IDP_OPTION_BOX), RECT{42, 67, 54, 79}, 0, Strip::Horizontal);
  DrawStateCell(g, Img(IDP_OPTION_BOX), RECT{42, 87, 54, 99}, 1, Strip::Horizontal);
  DrawStateCell(g, Img(IDP_OPTION_BOX), RECT{42, 137, 54, 149}, 1, Strip::Horizontal);
  Gdiplus::Font* f = fonts.fonts[0].get();
  Text(g, L"\u70B9\u51FB\u5173\u95ED\u6309\u94AE\uFF1A", f, SkinColor::kSettingsText, 40, 44);
  Text(g, L"\u76F4\u63A5\u9000\u51FA", f, SkinColor::kSettingsText, 60, 64);
  Text(g, L"\u6700\u5C0F\u5316\u5230\u6258\u76D8", f, SkinColor::kSettingsText, 60, 84);
  Gdiplus::Pen pen(Gdiplus::Color(SkinColor::kSettingsSeparator), 1.0f);
  g.DrawLine(&pen, 10, 108, w - 10, 108);
  Text(g, L"\u542F\u52A8\u8BBE\u7F6E\uFF1A", f, SkinColor::kSettingsText, 40, 115);
  Text(g, L"\u5F00\u673A\u81EA\u52A8\u542F\u52A8\u5BA2\u6237\u7AEF", f, SkinColor::kSettingsText, 60, 134);
  DrawStateCell(g, Img(IDP_DIALOG_OK), RECT{w - 200, h - 35, w - 130, h - 11}, hover == 1 ? 1 : 0, Strip::Vertical,
                2);
  DrawStateCell(g, Img(IDP_DIALOG_CANCEL), RECT{w - 120, h - 35, w - 50, h - 11}, hover == 2 ? 1 : 0,
                Strip::Vertical);
  g.Restore(saved);
}

// The boss-key dialog (355 x 169), with a white box where its field stands.
void PaintBossKey(Gdiplus::Graphics& g, int ox, int oy, int hover) {
  // Unlike the settings dialog, nothing is clipped here.
  Gdiplus::GraphicsState saved = g.Save();
  g.TranslateTransform(static_cast<float>(ox), static_cast<float>(oy));
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  DrawWholeImage(g, Img(IDP_BOSS_FACE), 0, 0, 355, 169);
  DrawStateCell(g, Img(IDP_BOSS_CLOSE), RECT{344, 0, 355, 11}, hover == 0 ? 1 : 0, Strip::Vertical);
  DrawStateCell(g, Img(IDP_DIALOG_OK), RECT{239, 73, 299, 94}, hover == 1 ? 1 : 0, Strip::Vertical);
  SkinFonts fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12.0f});
  Text(g, L"\u8BF7\u8F93\u5165\u8001\u677F\u952E:", fonts.fonts[0].get(), SkinColor::kDialogCaption, 50, 73, 84, 20);
  Fill(g, 0xFFFFFFFF, 134, 72, 91, 22);
  Label(g, L"F10", 138, 77, 0xFF000000);
  g.Restore(saved);
}

// The VIP window's caption (831 wide, 30 high).
void PaintVipCaption(Gdiplus::Graphics& g, int ox, int oy, int closeState) {
  Gdiplus::GraphicsState saved = g.Save();
  g.TranslateTransform(static_cast<float>(ox), static_cast<float>(oy));
  if (auto* cap = Img(IDP_VIP_CAPTION))
    g.DrawImage(cap, Gdiplus::Rect(0, 0, 831, 30), 0, 0, 818, 47, Gdiplus::UnitPixel);
  if (auto* icon = Img(IDP_VIP_ICON))
    g.DrawImage(icon, Gdiplus::Rect(10, 1, 22, 26), 0, 0, 39, 47, Gdiplus::UnitPixel);
  DrawStateCell(g, Img(IDP_VIP_CLOSE), RECT{791, 2, 831, 22}, closeState, Strip::Vertical);
  Gdiplus::FontFamily song(kFallbackFontFamily);
  Gdiplus::Font bold(&song, 13.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush black{Gdiplus::Color(SkinColor::kVipTitle)};
  g.DrawString(L"\u6211\u6B63\u5728\u548C[\u5C0F\u96C5]\u804A\u5929", -1, &bold, Gdiplus::PointF(35, 10), &black);
  // A white band under the caption, 30 high.
  Fill(g, 0xFFFFFFFF, 0, 30, 831, 30);
  g.Restore(saved);
}

// Four bands of windows at fixed offsets; the page is laid out for a screen at least 1300 wide and
// about 740 high.
void PaintWindows(Gdiplus::Graphics& g, int w, int h) {
  Checker(g, w, h);
  Label(g, L"game title bar, W = 1300 (normal; then clear-cache and close lit)", 10, 6);
  PaintTitleBar(g, 22, -1);
  // The second bar lights item 2, clear cache.
  PaintTitleBar(g, 92, 2);
  // close lit as well: draw its hover cell over the second bar
  DrawStateCell(g, Img(IDP_GAME_CLOSE), RECT{1268, 92 + 7, 1293, 92 + 32}, 1, Strip::Horizontal);
  Label(g, L"settings dialog: normal / OK lit / close lit", 10, 162);
  PaintSettings(g, 10, 180, -1);
  PaintSettings(g, 370, 180, 1);
  PaintSettings(g, 730, 180, 0);
  Label(g, L"boss-key dialog: normal / OK lit / close lit", 10, 392);
  PaintBossKey(g, 10, 410, -1);
  PaintBossKey(g, 385, 410, 1);
  PaintBossKey(g, 760, 410, 0);
  Label(g, L"VIP window caption: close normal / lit", 10, 590);
  PaintVipCaption(g, 10, 608, 0);
  PaintVipCaption(g, 10, 680, 1);
}

// Full-screen page window; the message loop ends when a right click or the close timer destroys
// it.
class GalleryWnd : public CWnd {
 public:
  explicit GalleryWnd(std::wstring page) : m_page(std::move(page)) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      // Claiming the erase skips the background fill, since each page starts by covering the whole
      // client area.
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // Any page name not matched paints the parts page; "face" paints only the checker, behind
        // the layered face window.
        PaintBuffered(m_hWnd, rc.right, rc.bottom, kTextHintDefault, [&](Gdiplus::Graphics& g) {
          if (m_page == L"windows")
            PaintWindows(g, rc.right, rc.bottom);
          else if (m_page == L"face")
            Checker(g, rc.right, rc.bottom);
          else if (m_page == L"scales")
            PaintScales(g, rc.right, rc.bottom);
          else
            PaintParts(g, rc.right, rc.bottom);
        });
        return 0;
      }
      case WM_TIMER:
      case WM_RBUTTONUP:
        DestroyWindow();
        return 0;
      // Posting quit ends the GetMessageW loop in wWinMain.
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::wstring m_page;
};

// Adds nothing to CWnd; it carries the layered face window.
class FaceWnd : public CWnd {};
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // Without arguments the parts page shows.
  const std::wstring page = argc > 1 ? argv[1] : L"parts";
  // _wtoi gives 0 for text that is not a number, so a bad count leaves the window open.
  const int seconds = argc > 2 ? _wtoi(argv[2]) : 0;
  // Ids are read as decimal numbers; any that are not become 0.
  for (int i = 3; i < argc; ++i) g_scaleIds.push_back(static_cast<UINT>(_wtoi(argv[i])));
  LocalFree(argv);
  if (g_scaleIds.empty()) {
    // tallest first, so that the rows pack
    std::vector<SkinInfo> skins(SkinTable().begin(), SkinTable().end());
    // stable_sort keeps table order among skins of equal height.
    std::stable_sort(skins.begin(), skins.end(),
                     [](const SkinInfo& a, const SkinInfo& b) { return a.height > b.height; });
    for (const SkinInfo& skin : skins) {
      if (skin.id != IDP_MAIN_FACE && skin.id != IDP_GAME_FRAME) g_scaleIds.push_back(skin.id);
    }
  }

  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  // Each skin's 1.5x and 2x art sits at its 1x id offset by IDP_SET_150 or IDP_SET_200; all three
  // maps get an entry for every table skin.
  for (const SkinInfo& skin : SkinTable()) {
    LoadPngResource(skin.id, g_images[skin.id]);
    LoadPngResource(IDP_SET_150 + skin.id, g_images150[skin.id]);
    LoadPngResource(IDP_SET_200 + skin.id, g_images200[skin.id]);
  }
  {
    GalleryWnd gallery(page);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A visible popup covering the primary screen.
    gallery.CreateEx(0, CWnd::RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), L"skins",
                     WS_POPUP | WS_VISIBLE, 0, 0, sw, sh, nullptr, nullptr);
    // The timer's WM_TIMER destroys the window just as a right click does; 0 or less sets no
    // timer.
    if (seconds > 0) SetTimer(gallery.m_hWnd, 1, seconds * 1000, nullptr);

    FaceWnd face;
    LayeredSkin layered;
    std::vector<SkinButton> buttons;
    if (page == L"face") {
      const SkinImage& back = g_images[IDP_MAIN_FACE];
      // Centred on the screen by the face image's size, and owned by the gallery so it stays above
      // it.
      face.CreateEx(WS_EX_TOOLWINDOW, CWnd::RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                    L"face", WS_POPUP, (sw - back.Width()) / 2, (sh - back.Height()) / 2, 0, 0, gallery.m_hWnd,
                    nullptr);
      // close lit and the service link lit, to see both looks at once
      buttons = {SkinButton{RECT{904, 110, 933, 139}, 0, &g_images[IDP_MAIN_MINIMIZE]},
                 SkinButton{RECT{942, 123, 971, 152}, 1, &g_images[IDP_MAIN_CLOSE]},
                 SkinButton{RECT{322, 156, 432, 196}, 0, &g_images[IDP_LINK_HOME]},
                 SkinButton{RECT{636, 156, 746, 196}, 0, &g_images[IDP_LINK_PAY]},
                 SkinButton{RECT{432, 156, 542, 196}, 1, &g_images[IDP_LINK_SERVICE]},
                 SkinButton{RECT{757, 156, 867, 196}, 0, &g_images[IDP_LINK_FORUM]}};
      UpdateLayeredSkin(face.m_hWnd, layered, back, buttons);
      // Shown only after the layered image is set, without taking focus from the gallery.
      ShowWindow(face.m_hWnd, SW_SHOWNOACTIVATE);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (face.m_hWnd) face.DestroyWindow();
  }
  // GDI+ images must be freed before GdiplusShutdown, so the maps are emptied first.
  g_images.clear();
  g_images150.clear();
  g_images200.clear();
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
