#include "Message.h"

#include <objbase.h>
#include <gdiplus.h>
#include <oleacc.h>

#include <array>
#include <utility>

#include "FocusRingPlace.h"
#include "KeyboardFocus.h"
#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kCaptionText = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBodyText = 0xFF3A3F36;
constexpr Gdiplus::ARGB kBodyFill = 0xFFFAFAFA;
constexpr Gdiplus::ARGB kSeparator = 0xFFE0E7EA;

void DrawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::Font* font, Gdiplus::ARGB colour, RECT box,
              int drop = 0) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  g.DrawString(text, -1, font, RectFromBounds(box.left, box.top + drop, box.right, box.bottom + drop), &format,
               &brush);
}
}  // namespace

CMessage::CMessage() : CDialog(IDD_SKIN_DIALOG, nullptr) {}

CMessage::~CMessage() = default;

BOOL CMessage::OnInitDialog() {
  CDialog::OnInitDialog();
  const int closeType = m_pCloseType ? *m_pCloseType : 0;
  const int autoStart = m_pAutoStart ? *m_pAutoStart : 0;
  SetExitDirectly(closeType == 2);
  // Never chosen yet: start-at-boot is offered ticked.
  m_bAutoStart = closeType == 0 ? 1 : (autoStart != 0);
  m_nFocus = -1;  // until a key gives one: the face stays as the mouse knows it

  const HWND owner = GetWindow(m_hWnd, GW_OWNER);
  ApplyDpi(DpiForWindowAt(owner ? owner : m_hWnd, kSettingsSize96));
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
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
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {13, 12}, 0, dpi);
}

void CMessage::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT suggested = SuggestedRectFor(m_hWnd, lParam);
  ApplyDpi(DpiForDpiChange(wParam, suggested, kSettingsSize96));
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, m_nWidth, m_nHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CMessage::SetExitDirectly(bool exitDirectly) {
  m_bExitDirectly = exitDirectly ? 1 : 0;
  m_bMinimiseToTray = exitDirectly ? 0 : 1;
}

void CMessage::OnOK() {
  if (m_nLayout == kSettingsLayout && m_pCloseType && m_pAutoStart) {
    *m_pCloseType = m_bMinimiseToTray ? 1 : 2;
    *m_pAutoStart = m_bAutoStart ? 1 : 0;
  }
  EndDialog(IDOK);
}

void CMessage::Cancel() { EndDialog(IDCANCEL); }

std::vector<AccessibleItem> CMessage::AccessibleItems() const {
  const SettingsLayout& l = m_layout;
  auto text = [](const wchar_t* name, const RECT& rect) {
    AccessibleItem item{name, ROLE_SYSTEM_STATICTEXT, rect};
    item.focusable = false;
    return item;
  };
  auto button = [](const wchar_t* name, const SkinButton& b) {
    AccessibleItem item{name, ROLE_SYSTEM_PUSHBUTTON, b.rect};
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

void CMessage::DoDefaultAction(int index) { PostMessageW(m_hWnd, WM_ACCESSIBLEPRESS, static_cast<WPARAM>(index), 0); }

void CMessage::Activate(int item) {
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
    default:
      break;
  }
}

void CMessage::SelectRadio(int item) {
  const bool exitDirectly = item == kExitItem;
  if ((m_bExitDirectly != 0) == exitDirectly) return;
  SetExitDirectly(exitDirectly);
  InvalidateRect(m_hWnd, &m_rcExit, FALSE);
  InvalidateRect(m_hWnd, &m_rcTray, FALSE);
  RaiseStateChange(m_hWnd, kExitItem);
  RaiseStateChange(m_hWnd, kTrayItem);
}

void CMessage::ToggleAutoStart() {
  m_bAutoStart = !m_bAutoStart;
  InvalidateRect(m_hWnd, &m_rcAutoStart, FALSE);
  RaiseStateChange(m_hWnd, kAutoStartItem);
}

void CMessage::FocusItem(int item) {
  ShowFocusCues(m_hWnd);
  if (item < 0 || item == m_nFocus) return;
  m_nFocus = item;
  InvalidateRect(m_hWnd, nullptr, FALSE);  // the old ring and the new
  RaiseFocusEvent(m_hWnd, item);
}

void CMessage::OnKeyDown(WPARAM key) {
  // Before any key the keys start from the chosen radio, as in any dialog,
  // though no ring shows there yet.
  const int current = m_nFocus >= 0 ? m_nFocus : (m_bExitDirectly ? kExitItem : kTrayItem);
  const bool radio = current == kExitItem || current == kTrayItem;
  const bool button = current == kCloseItem || current == kOkItem || current == kCancelItem;
  switch (key) {
    case VK_TAB:
      FocusItem(NextFocus(AccessibleItems(), current, GetKeyState(VK_SHIFT) < 0));
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // Two radios: every arrow goes to the other one and selects it.
      if (radio) {
        const int other = current == kExitItem ? kTrayItem : kExitItem;
        FocusItem(other);
        SelectRadio(other);
      }
      break;
    case VK_SPACE:
      FocusItem(current);
      if (radio) {
        SelectRadio(current);
      } else {
        Activate(current);
      }
      break;
    case VK_RETURN:
      Activate(button ? current : kOkItem);
      break;
    case VK_ESCAPE:
      Cancel();
      break;
    default:
      break;
  }
}

BOOL CMessage::PreTranslateMessage(MSG*) { return FALSE; }

void CMessage::OnPaint() {
  const SettingsLayout& l = m_layout;
  const int drop = m_fonts.fallback ? l.fallbackDrop : 0;  // the fallback family sits higher in its box
  PaintBuffered(m_hWnd, m_nWidth, m_nHeight, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Image* frame = m_imgFrame.Get()) {
      for (const SettingsLayout::Slice& slice : l.frame) {
        const RECT& to = slice.to;
        const RECT& from = slice.from;
        g.DrawImage(frame, Gdiplus::Rect(to.left, to.top, to.right - to.left, to.bottom - to.top), from.left,
                    from.top, from.right - from.left, from.bottom - from.top, Gdiplus::UnitPixel);
      }
    }
    Gdiplus::SolidBrush fill{Gdiplus::Color(kBodyFill)};
    g.FillRectangle(&fill, RectFromBounds(l.body.left, l.body.top, l.body.right, l.body.bottom));
    DrawButton(g, m_close);
    const Gdiplus::Font* caption = m_fonts.fonts.size() > 0 ? m_fonts.fonts[0].get() : nullptr;
    const Gdiplus::Font* body = m_fonts.fonts.size() > 1 ? m_fonts.fonts[1].get() : nullptr;
    if (caption) {
      Gdiplus::SolidBrush white{Gdiplus::Color(kCaptionText)};
      g.DrawString(L"提示", -1, caption,
                   Gdiplus::PointF(static_cast<Gdiplus::REAL>(l.title.x), static_cast<Gdiplus::REAL>(l.title.y)),
                   &white);
    }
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
    if (m_nFocus >= 0 && m_nFocus < kItemCount && FocusCuesShown(m_hWnd)) {
      DrawFocusRing(g, FocusRingAround(AccessibleItems()[m_nFocus].rect, l.dpi, l.size), l.dpi);
    }
  });
}

void CMessage::OnMouseMove(POINT point) {
  // Hover is a state a screen reader hears about, as every other.
  const std::array<std::pair<SkinButton*, int>, 3> buttons{
      {{&m_close, kCloseItem}, {&m_ok, kOkItem}, {&m_cancel, kCancelItem}}};
  for (const auto& [button, item] : buttons) {
    if (PtInRect(&button->rect, point)) {
      if (button->state == 0) {
        button->state = 1;
        InvalidateRect(m_hWnd, &button->rect, FALSE);
        RaiseStateChange(m_hWnd, item);
      }
      return;
    }
  }
  for (const auto& [button, item] : buttons) {
    const bool changed = button->state != 0;
    button->state = 0;
    InvalidateRect(m_hWnd, &button->rect, FALSE);
    if (changed) RaiseStateChange(m_hWnd, item);
  }
}

void CMessage::OnLButtonDown(POINT point) {
  for (const RECT* rect : {&m_close.rect, &m_ok.rect, &m_cancel.rect, &m_rcExit, &m_rcTray, &m_rcAutoStart}) {
    if (PtInRect(rect, point)) return;
  }
  if (PtInRect(&m_rcCaption, point)) BeginWindowDrag(m_hWnd);
}

void CMessage::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    if (m_close.state == 1) Activate(kCloseItem);
  } else if (PtInRect(&m_ok.rect, point)) {
    Activate(kOkItem);
  } else if (PtInRect(&m_cancel.rect, point)) {
    if (m_cancel.state == 1) Activate(kCancelItem);
  } else if (PtInRect(&m_rcExit, point)) {
    Activate(kExitItem);
  } else if (PtInRect(&m_rcTray, point)) {
    Activate(kTrayItem);
  } else if (PtInRect(&m_rcAutoStart, point)) {
    Activate(kAutoStartItem);
  }
}

LRESULT CMessage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      break;
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(wParam);
      return 0;
    case WM_ACCESSIBLEPRESS:
      Activate(static_cast<int>(wParam));
      return 0;
    case WM_ACTIVATE:
      // Without controls the dialog itself takes the keys; with no focus at
      // all they would arrive as system keys.
      if (LOWORD(wParam) != WA_INACTIVE) {
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
        return result;
      }
      break;
    case WM_UPDATEUISTATE:
      InvalidateRect(m_hWnd, nullptr, FALSE);  // the focus ring comes or goes
      break;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(m_hWnd, wParam, lParam, *this)) return answer;
      break;
    case WM_DESTROY:
      for (SkinImage* image : {&m_imgClose, &m_imgOption, &m_imgOk, &m_imgCancel, &m_imgFrame}) image->Reset();
      m_fonts = SkinFonts();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
