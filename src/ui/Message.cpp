/*
 * Runs the skinned settings dialog for the close policy and start at boot. On opening it reads the
 * two fields given to SelectSettingsLayout into three option states, and SetExitDirectly keeps the
 * two radios opposite. Clicks, keys and screen-reader actions all go through Press, which selects
 * a radio, toggles start at boot, closes the dialog, or saves through OnOK. ApplyDpi rebuilds the
 * layout, art and fonts for a DPI, and OnPaint draws the face from that layout. The fields should
 * be given before the dialog opens: without them the dialog opens with defaults and OK writes
 * nothing.
 */
#include "Message.h"

#include <objbase.h>
#include <gdiplus.h>
#include <oleacc.h>

#include <array>
#include <utility>

#include "PromptFrame.h"
#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kBodyText = 0xFF3A3F36;
constexpr Gdiplus::ARGB kSeparator = 0xFFE0E7EA;

void DrawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::Font* font, Gdiplus::ARGB colour, RECT box,
              int drop = 0) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  g.DrawString(text, -1, font, RectFromBounds(box.left, box.top + drop, box.right, box.bottom + drop), &format,
               &brush);
}
}  // namespace

CMessage::CMessage() : CSkinDialog(IDD_SKIN_DIALOG, nullptr) {}

CMessage::~CMessage() = default;

BOOL CMessage::OnInitDialog() {
  CDialog::OnInitDialog();
  // A null field reads as 0. With no fields given, the dialog opens with the tray radio chosen and
  // start at boot ticked: closeType 0 gives SetExitDirectly(false), and m_bAutoStart is forced to
  // 1.
  const int closeType = m_pCloseType ? *m_pCloseType : 0;
  const int autoStart = m_pAutoStart ? *m_pAutoStart : 0;
  SetExitDirectly(closeType == 2);
  // Never chosen yet: start-at-boot is offered ticked.
  m_bAutoStart = closeType == 0 ? 1 : (autoStart != 0);

  // Runs last so ApplyDpi has built the rectangles, art and fonts before the first paint. With no
  // owner, FitToOwner uses the dialog's own window DPI.
  FitToOwner(GetWindow(m_hWnd, GW_OWNER));
  return TRUE;
}

void CMessage::ApplyDpi(int dpi) {
  LoadPngResource(IDP_SETTINGS_CLOSE, m_imgClose, dpi);
  LoadPngResource(IDP_OPTION_BOX, m_imgOption, dpi);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk, dpi);
  LoadPngResource(IDP_DIALOG_CANCEL, m_imgCancel, dpi);
  LoadPngResource(IDP_SETTINGS_FRAME, m_imgFrame, dpi);

  m_layout = LayOutSettings(dpi);
  m_nWidth = m_layout.size.cx;
  m_nHeight = m_layout.size.cy;
  m_rcCaption = m_layout.caption;
  m_rcExit = m_layout.exit;
  m_rcTray = m_layout.tray;
  m_rcAutoStart = m_layout.autoStart;
  // States survive a change of DPI; only the places and the art change.
  m_ok = {m_layout.ok, m_ok.state, &m_imgOk, Strip::Vertical, 2};
  m_cancel = {m_layout.cancel, m_cancel.state, &m_imgCancel, Strip::Vertical, 0};
  m_close = {m_layout.close, m_close.state, &m_imgClose, Strip::Vertical, 0};
  // 13 is the caption size and 12 the body size, at the base DPI. Their order fixes which font
  // OnPaint reads as fonts[0] and which as fonts[1].
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {13, 12}, 0, dpi);
}

void CMessage::ReleaseSkin() {
  // The base class calls this on WM_DESTROY.
  for (SkinImage* image : {&m_imgClose, &m_imgOption, &m_imgOk, &m_imgCancel, &m_imgFrame}) image->Reset();
  m_fonts = SkinFonts();
}

void CMessage::SetExitDirectly(bool exitDirectly) {
  m_bExitDirectly = exitDirectly ? 1 : 0;
  m_bMinimiseToTray = exitDirectly ? 0 : 1;
}

void CMessage::OnOK() {
  // Writes only in the settings layout and with both fields set. closeType becomes 1 or 2, never
  // 0, so the "never chosen" default lasts only until the first OK.
  if (m_nLayout == kSettingsLayout && m_pCloseType && m_pAutoStart) {
    *m_pCloseType = m_bMinimiseToTray ? 1 : 2;
    *m_pAutoStart = m_bAutoStart ? 1 : 0;
  }
  EndDialog(IDOK);
}

void CMessage::Cancel() { EndDialog(IDCANCEL); }

// Items are pushed in SettingsItem order, so the index of each item equals the enum value that
// Press and RaiseStateChange use. kItemCount is 9.
std::vector<AccessibleItem> CMessage::AccessibleItems() const {
  const SettingsLayout& l = m_layout;
  auto text = [](const wchar_t* name, const RECT& rect) {
    AccessibleItem item{name, ROLE_SYSTEM_STATICTEXT, rect};
    item.focusable = false;
    return item;
  };
  auto button = [](const wchar_t* name, const SkinButton& b) {
    AccessibleItem item{name, ROLE_SYSTEM_PUSHBUTTON, b.rect};
    // Only the lit state (1) counts as hot; a pressed button (2) does not.
    item.hot = b.state == 1;
    return item;
  };
  auto option = [](const wchar_t* name, long role, const RECT& rect, int state) {
    AccessibleItem item{name, role, rect};
    item.checked = state != 0;
    return item;
  };
  std::vector<AccessibleItem> items;
  items.reserve(kItemCount);
  // The caption's text runs from its start to the close button.
  items.push_back(text(L"提示", RECT{l.title.x, l.title.y, l.close.left, l.caption.bottom}));
  items.push_back(button(L"关闭", m_close));
  items.push_back(text(L"点击关闭按钮：", l.closeHeading));
  items.push_back(option(L"直接退出", ROLE_SYSTEM_RADIOBUTTON, m_rcExit, m_bExitDirectly));
  items.push_back(option(L"最小化到托盘", ROLE_SYSTEM_RADIOBUTTON, m_rcTray, m_bMinimiseToTray));
  items.push_back(text(L"启动设置：", l.startHeading));
  items.push_back(option(L"开机自动启动客户端", ROLE_SYSTEM_CHECKBUTTON, m_rcAutoStart, m_bAutoStart));
  items.push_back(button(L"确定", m_ok));
  items.push_back(button(L"取消", m_cancel));
  return items;
}

void CMessage::Press(int item) {
  switch (item) {
    case kCloseItem:
    case kCancelItem:
      Cancel();
      break;
    case kOkItem:
      OnOK();
      break;
    case kExitItem:
    case kTrayItem:
      // Either radio swaps the choice, also the one already on.
      SelectRadio(m_bExitDirectly ? kTrayItem : kExitItem);
      break;
    case kAutoStartItem:
      ToggleAutoStart();
      break;
    // The title and the two headings do nothing when pressed.
    default:
      break;
  }
}

void CMessage::SelectRadio(int item) {
  const bool exitDirectly = item == kExitItem;
  // Selecting the radio already chosen returns here, with no repaint and no state-change event.
  if ((m_bExitDirectly != 0) == exitDirectly) return;
  SetExitDirectly(exitDirectly);
  InvalidateRect(m_hWnd, &m_rcExit, FALSE);
  InvalidateRect(m_hWnd, &m_rcTray, FALSE);
  // Both radios are reported because both checked states have flipped.
  RaiseStateChange(m_hWnd, kExitItem);
  RaiseStateChange(m_hWnd, kTrayItem);
}

void CMessage::ToggleAutoStart() {
  // `!` yields 0 or 1, so the state stays within the values the header promises.
  m_bAutoStart = !m_bAutoStart;
  InvalidateRect(m_hWnd, &m_rcAutoStart, FALSE);
  RaiseStateChange(m_hWnd, kAutoStartItem);
}

bool CMessage::OnDialogKey(WPARAM key) {
  const int focused = m_items.FocusedItem();
  // With no item focused, keys start from the chosen radio: if the tray option is chosen, current
  // is kTrayItem.
  const int current = focused >= 0 ? focused : KeyStart();
  // Returning false lets the base class hand the key to m_items.OnKey, which handles Tab, Enter
  // and Escape.
  if (current != kExitItem && current != kTrayItem) return false;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // Two radios: every arrow goes to the other one and selects it.
      const int other = current == kExitItem ? kTrayItem : kExitItem;
      m_items.FocusItem(other);
      SelectRadio(other);
      return true;
    }
    case VK_SPACE:
      // Space selects the focused radio; a click swaps the choice.
      m_items.FocusItem(current);
      // Space on the radio already chosen changes nothing, because SelectRadio returns early. A
      // click on it swaps the choice instead.
      SelectRadio(current);
      return true;
    default:
      return false;
  }
}

void CMessage::OnPaint() {
  const SettingsLayout& l = m_layout;
  const int drop = m_fonts.fallback ? l.fallbackDrop : 0;  // the fallback family sits higher in its box
  PaintBuffered(m_hWnd, m_nWidth, m_nHeight, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    // With fewer fonts than expected these stay null. Then no title or body text is drawn, but the
    // cells, separator and buttons still are.
    const Gdiplus::Font* caption = m_fonts.fonts.size() > 0 ? m_fonts.fonts[0].get() : nullptr;
    const Gdiplus::Font* body = m_fonts.fonts.size() > 1 ? m_fonts.fonts[1].get() : nullptr;
    // Drawn first: everything after it paints over its body fill.
    DrawPromptFrame(g, l, m_imgFrame, m_close, caption, L"提示");
    DrawStateCell(g, m_imgOption.Get(), m_rcExit, m_bExitDirectly, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcTray, m_bMinimiseToTray, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcAutoStart, m_bAutoStart, Strip::Horizontal);
    if (body) {
      DrawText(g, L"点击关闭按钮：", body, kBodyText, l.closeHeading);
      DrawText(g, L"直接退出", body, kBodyText, l.exitLabel, drop);
      DrawText(g, L"最小化到托盘", body, kBodyText, l.trayLabel, drop);
    }
    Gdiplus::Pen separator{Gdiplus::Color(kSeparator), static_cast<Gdiplus::REAL>(l.separatorWidth)};
    g.DrawLine(&separator, static_cast<INT>(l.separatorFrom.x), static_cast<INT>(l.separatorFrom.y),
               static_cast<INT>(l.separatorTo.x), static_cast<INT>(l.separatorTo.y));
    if (body) {
      DrawText(g, L"启动设置：", body, kBodyText, l.startHeading);
      DrawText(g, L"开机自动启动客户端", body, kBodyText, l.autoStartLabel, drop);
    }
    DrawButton(g, m_ok);
    DrawButton(g, m_cancel);
    // Drawn last so the focus ring sits above every other element.
    DrawRing(g, l.dpi);
  });
}

void CMessage::OnMouseMove(POINT point) { LightButtons({&m_close, &m_ok, &m_cancel}, point); }

void CMessage::OnLButtonDown(POINT point) {
  // The close button lies inside the caption strip. Without this check, a press on it would start
  // a window move.
  for (const RECT* rect : {&m_close.rect, &m_ok.rect, &m_cancel.rect, &m_rcExit, &m_rcTray, &m_rcAutoStart}) {
    if (PtInRect(rect, point)) return;
  }
  if (PtInRect(&m_rcCaption, point)) BeginWindowDrag(m_hWnd);
}

void CMessage::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    // The first rectangle that holds the point wins. Close and Cancel act only while lit (state
    // 1), a state that OnMouseMove sets.
    if (m_close.state == 1) Press(kCloseItem);
  } else if (PtInRect(&m_ok.rect, point)) {
    Press(kOkItem);
  } else if (PtInRect(&m_cancel.rect, point)) {
    if (m_cancel.state == 1) Press(kCancelItem);
  } else if (PtInRect(&m_rcExit, point)) {
    Press(kExitItem);
  } else if (PtInRect(&m_rcTray, point)) {
    Press(kTrayItem);
  } else if (PtInRect(&m_rcAutoStart, point)) {
    Press(kAutoStartItem);
  }
}
