/*
 * Runs the skinned crash-report prompt on the settings layout and prompt frame. It states the
 * report's size rounded up to whole KiB. The dialog ends with IDOK to send or IDCANCEL not to, and
 * Always() reports the check box. Every mouse or key action ends in Press, which either closes the
 * dialog or toggles the box and repaints its cell. ApplyDpi must run before painting, because it
 * fills the layout, button rectangles and fonts that OnPaint reads. OnPaint takes the body text's
 * box from AccessibleItems, so the painted and accessible text share one rectangle.
 */
#include "CrashConsent.h"

#include <objbase.h>
#include <gdiplus.h>
#include <oleacc.h>

#include <utility>

#include "PromptFrame.h"
#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kBodyText = 0xFF3A3F36;
// On the button art: light on its dark face, dark on its lit (hover) face.
constexpr Gdiplus::ARGB kButtonText = 0xFFFFFFFF;
// The lit button text uses the body colour, so a hovered button's label matches the prompt text.
constexpr Gdiplus::ARGB kLitButtonText = 0xFF3A3F36;
constexpr wchar_t kTitle[] = L"提示";
constexpr wchar_t kAlwaysText[] = L"以后总是发送";
constexpr wchar_t kSendText[] = L"发送";
constexpr wchar_t kDontSendText[] = L"不发送";

// Draws text inside a RECT with GDI+. Uncentred text starts at the box's top left and wraps within
// it; centred text sits in the middle both ways, as button labels do.
void DrawTextIn(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, Gdiplus::ARGB colour,
                RECT box, bool centred = false) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  if (centred) {
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  }
  g.DrawString(text.c_str(), -1, font, RectFromBounds(box.left, box.top, box.right, box.bottom), &format, &brush);
}
}  // namespace

CCrashConsent::CCrashConsent(size_t reportBytes) : CSkinDialog(IDD_SKIN_DIALOG, nullptr), m_reportBytes(reportBytes) {}

CCrashConsent::~CCrashConsent() = default;

std::wstring CCrashConsent::Description() const {
  // Rounds up to whole KiB: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and 0 gives 0.
  const size_t kib = (m_reportBytes + 1023) / 1024;
  return L"客户端上次意外退出。是否把错误报告发送给我们，帮助我们修复问题？\n"
         L"报告包含：出错时程序的状态（模块只留文件名，不含您的文件夹）、"
         L"客户端版本、异常代码、系统版本；原始大小约 " +
         std::to_wstring(kib) + L" KB，压缩后发送。";
}

BOOL CCrashConsent::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextW(m_hWnd, kTitle);
  // The constructor passes no parent, so the owner is read back from the created window before the
  // dialog is sized and centred on it.
  const HWND owner = GetWindow(m_hWnd, GW_OWNER);
  FitToOwner(owner);
  CenterWindow(owner);
  return TRUE;
}

void CCrashConsent::ApplyDpi(int dpi) {
  LoadPngResource(IDP_SETTINGS_CLOSE, m_imgClose, dpi);
  LoadPngResource(IDP_OPTION_BOX, m_imgOption, dpi);
  LoadPngResource(IDP_SPARE_BUTTON, m_imgButton, dpi);
  LoadPngResource(IDP_SETTINGS_FRAME, m_imgFrame, dpi);
  m_layout = LayOutSettings(dpi);
  m_close = {m_layout.close, m_close.state, &m_imgClose, Strip::Vertical, 0};
  m_send = {m_layout.ok, m_send.state, &m_imgButton, Strip::Vertical, 2};
  m_dontSend = {m_layout.cancel, m_dontSend.state, &m_imgButton, Strip::Vertical, 2};
  // Makes two skin fonts, and OnPaint relies on their order: index 0 (13) is the caption font,
  // index 1 (12) the font for body and button text.
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {13, 12}, 0, dpi);
}

std::vector<AccessibleItem> CCrashConsent::AccessibleItems() const {
  const SettingsLayout& l = m_layout;
  // The title box runs from the title's origin to the close button's left edge, and down to the
  // bottom of the caption.
  AccessibleItem title{kTitle, ROLE_SYSTEM_STATICTEXT, RECT{l.title.x, l.title.y, l.close.left, l.caption.bottom}};
  title.focusable = false;
  // The description box runs from the heading's left edge to an equal margin from the right edge,
  // and down to the top of the always box.
  AccessibleItem text{Description(), ROLE_SYSTEM_STATICTEXT,
                      RECT{l.closeHeading.left, l.closeHeading.top, l.size.cx - l.closeHeading.left, l.autoStart.top}};
  text.focusable = false;
  AccessibleItem always{kAlwaysText, ROLE_SYSTEM_CHECKBUTTON, l.autoStart};
  always.checked = m_bAlways != 0;
  auto button = [](const wchar_t* name, const SkinButton& b) {
    AccessibleItem item{name, ROLE_SYSTEM_PUSHBUTTON, b.rect};
    item.hot = b.state == 1;
    return item;
  };
  // This order must match Item, because Press and OnPaint index the list by those values
  // (items[kTextItem]).
  return {title, button(L"关闭", m_close), text, always, button(kSendText, m_send), button(kDontSendText, m_dontSend)};
}

void CCrashConsent::ReleaseSkin() {
  for (SkinImage* image : {&m_imgClose, &m_imgOption, &m_imgButton, &m_imgFrame}) image->Reset();
  m_fonts = SkinFonts();
}

// kTitleItem and kTextItem reach the default case and do nothing.
void CCrashConsent::Press(int item) {
  switch (item) {
    case kSendItem:
      EndDialog(IDOK);
      break;
    case kCloseItem:
    case kDontSendItem:
      EndDialog(IDCANCEL);
      break;
    case kAlwaysItem:
      // Toggling repaints only the box, without erasing, and then raises a state change for
      // kAlwaysItem, whose checked value AccessibleItems reads from m_bAlways.
      m_bAlways = !m_bAlways;
      InvalidateRect(m_hWnd, &m_layout.autoStart, FALSE);
      RaiseStateChange(m_hWnd, kAlwaysItem);
      break;
    default:
      break;
  }
}

void CCrashConsent::OnPaint() {
  const SettingsLayout& l = m_layout;
  PaintBuffered(m_hWnd, l.size.cx, l.size.cy, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    // A font is used only if CreateSkinFonts returned one at that index. Without the body font,
    // all texts are skipped, while the frame, box and buttons still draw.
    const Gdiplus::Font* caption = m_fonts.fonts.size() > 0 ? m_fonts.fonts[0].get() : nullptr;
    const Gdiplus::Font* body = m_fonts.fonts.size() > 1 ? m_fonts.fonts[1].get() : nullptr;
    DrawPromptFrame(g, l, m_imgFrame, m_close, caption, kTitle);
    // The item list is rebuilt here only to reuse the text box that AccessibleItems computes.
    const std::vector<AccessibleItem> items = AccessibleItems();
    if (body) DrawTextIn(g, Description(), body, kBodyText, items[kTextItem].rect);
    DrawStateCell(g, m_imgOption.Get(), l.autoStart, m_bAlways, Strip::Horizontal);
    if (body) DrawTextIn(g, kAlwaysText, body, kBodyText, l.autoStartLabel);
    DrawButton(g, m_send);
    DrawButton(g, m_dontSend);
    if (body) {
      // State 0 is the dark unlit face; any other state is the lit face and takes the dark text.
      DrawTextIn(g, kSendText, body, m_send.state ? kLitButtonText : kButtonText, m_send.rect, true);
      DrawTextIn(g, kDontSendText, body, m_dontSend.state ? kLitButtonText : kButtonText, m_dontSend.rect, true);
    }
    DrawRing(g, l.dpi);
  });
}

void CCrashConsent::OnMouseMove(POINT point) { LightButtons({&m_close, &m_send, &m_dontSend}, point); }

void CCrashConsent::OnLButtonDown(POINT point) {
  // Only the caption strip drags the window, and not where the close button sits.
  if (PtInRect(&m_layout.caption, point) && !PtInRect(&m_close.rect, point)) BeginWindowDrag(m_hWnd);
}

void CCrashConsent::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    Press(kCloseItem);
  } else if (PtInRect(&m_send.rect, point)) {
    Press(kSendItem);
  } else if (PtInRect(&m_dontSend.rect, point)) {
    Press(kDontSendItem);
  } else if (PtInRect(&m_layout.autoStart, point) || PtInRect(&m_layout.autoStartLabel, point)) {
    Press(kAlwaysItem);
  }
}
