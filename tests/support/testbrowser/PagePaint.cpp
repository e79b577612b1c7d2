/*
 * Draws a laid-out page with GDI and returns the rectangles that a click can hit. PaintPage clears
 * the client area and draws a title bar showing the title, or the URL when there is no title. It
 * then draws each run in its font and colour, wrapping by measuring how many characters still fit
 * before the right margin. Each drawn piece of a run that has a node gets a HitBox. The fonts are
 * made on each call and freed by Font's deleter after the old font is selected back.
 */
#include "PagePaint.h"

#include <algorithm>
#include <memory>

namespace {
// The Chinese UI face; the test prefix maps it to an installed CJK font,
// and GDI falls back to a face with the characters otherwise.
constexpr wchar_t kFace[] = L"微软雅黑";
constexpr int kMargin = 8;

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

Font MakeFont(int height, bool bold, bool underline) {
  // A negative height asks GDI for that character height in pixels rather than cell height.
  return Font(CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, kFace));
}

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}
}  // namespace

std::vector<HitBox> PaintPage(HDC dc, const RECT& client, const std::wstring& title, const std::wstring& url,
                              const std::vector<LayoutLine>& lines) {
  std::vector<HitBox> boxes;
  Fill(dc, client, RGB(255, 255, 255));
  const Font titleFont = MakeFont(16, true, false);
  const Font textFont = MakeFont(14, false, false);
  const Font linkFont = MakeFont(14, false, true);
  const Font headingFont = MakeFont(18, true, false);
  const HGDIOBJ oldFont = SelectObject(dc, titleFont.get());
  SetBkMode(dc, TRANSPARENT);

  // The title bar names the page even when its body is empty.
  RECT bar{client.left, client.top, client.right, client.top + 26};
  Fill(dc, bar, RGB(225, 232, 242));
  SetTextColor(dc, RGB(20, 30, 60));
  RECT barText{bar.left + kMargin, bar.top, bar.right - kMargin, bar.bottom};
  const std::wstring heading = title.empty() ? url : title;
  DrawTextW(dc, heading.c_str(), static_cast<int>(heading.size()), &barText,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

  // The right edge is kept at least 20 pixels past the left margin, so a very narrow window still
  // has room for text.
  const int right = std::max<int>(client.right - kMargin, client.left + kMargin + 20);
  int y = bar.bottom + 6;
  for (const LayoutLine& line : lines) {
    // Lines that start below the client area are not drawn and get no hit boxes.
    if (y > client.bottom) break;
    int x = client.left + kMargin;
    const int lineHeight = line.heading ? 26 : 20;
    for (const LayoutRun& run : line.runs) {
      HFONT font = line.heading ? headingFont.get()
                   : run.style == LayoutRun::Style::Link ? linkFont.get()
                                                          : textFont.get();
      SelectObject(dc, font);
      SetTextColor(dc, run.style == LayoutRun::Style::Link ? RGB(0, 60, 200) : RGB(20, 20, 20));
      size_t at = 0;
      while (at < run.text.size()) {
        int fit = 0;
        SIZE extent{};
        // fit is how many characters fit in the width left; with 10-pixel glyphs and 95 pixels
        // left, fit is 9 and the rest wraps.
        GetTextExtentExPointW(dc, run.text.c_str() + at, static_cast<int>(run.text.size() - at), right - x, &fit,
                              nullptr, &extent);
        if (fit == 0) {
          // Nothing fits in the middle of a line, so move to the start of the next line and
          // measure again.
          if (x > client.left + kMargin) {  // wrap to the next line
            x = client.left + kMargin;
            y += lineHeight;
            continue;
          }
          // At the start of a line one character is drawn anyway, so the loop always moves
          // forward.
          fit = 1;  // wider than the view: draw it clipped
        }
        const int count = fit;
        SIZE size{};
        GetTextExtentPoint32W(dc, run.text.c_str() + at, count, &size);
        // The box is 2 pixels shorter than the line so that framed buttons on stacked lines do not
        // touch.
        const RECT box{x, y, x + size.cx, y + lineHeight - 2};
        if (run.style == LayoutRun::Style::Button || run.style == LayoutRun::Style::Input) {
          RECT frame{box.left - 1, box.top, box.right + 1, box.bottom};
          Fill(dc, frame, run.style == LayoutRun::Style::Button ? RGB(236, 236, 236) : RGB(255, 255, 250));
          Frame(dc, frame, RGB(150, 150, 150));
        }
        TextOutW(dc, x, y + 1, run.text.c_str() + at, count);
        // A run that wraps gets one box for each drawn piece, all naming the same node.
        if (run.node) boxes.push_back(HitBox{box, run.node});
        x += size.cx;
        at += count;
      }
    }
    // Wrapped pieces have already moved y down inside the loop; this step ends the layout line
    // itself.
    y += lineHeight;
  }
  SelectObject(dc, oldFont);
  return boxes;
}
