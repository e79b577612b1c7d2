/*
 * Runs the skinned dialog that edits the boss key. OnInitDialog creates the hot-key field, loads
 * the stored value into it, then sizes and centres the dialog on its owner. ApplyDpi rebuilds the
 * art, the layout, the button rectangles and the fonts at a DPI, and ReleaseSkin drops the art and
 * skin fonts again. Mouse clicks, keys and the default action reach Press. Press sends OK through
 * OnOK to ApplyKey, which re-registers the hot key on the target window and writes the value and
 * name back only when registration succeeds.
 */
#include "BossKeyDialog.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <oleacc.h>

#include "AppMessages.h"
#include "BossKey.h"
#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

CBosskey::CBosskey(CWnd* parent, BossKeyTarget target) : CSkinDialog(IDD_SKIN_DIALOG, parent), m_target(target) {}

CBosskey::~CBosskey() = default;

BOOL CBosskey::OnInitDialog() {
  CDialog::OnInitDialog();
  // The start index is the field's place in BossKeyItem order, so keyboard navigation begins on
  // the same item that receives the Win32 focus below.
  m_items.StartAt(kFieldItem);  // the keyboard starts in the field
  const HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  // The field is made first: the layout at the dialog's DPI places it.
  if (m_field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x8, RECT{}, m_hWnd, kFieldId)) {
    ShowWindow(m_field.m_hWnd, SW_SHOW);
    SetFocus(m_field.m_hWnd);
    // With no stored value the field is loaded from all ones, which means no key. Otherwise the
    // stored low word holds the key and the high word the flags: 0x00020041 gives key 0x41 and
    // flags 0x02, packed for the field as 0x0241.
    const DWORD value = m_target.value ? *m_target.value : 0xFFFFFFFF;
    m_field.SetHotKey(MAKEWORD(LOBYTE(LOWORD(value)), LOBYTE(HIWORD(value))));
  }
  FitToOwner(owner);
  CenterWindow(owner);
  return TRUE;
}

void CBosskey::ApplyDpi(int dpi) {
  LoadPngResource(IDP_BOSS_FACE, m_imgFace, dpi);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk, dpi);
  LoadPngResource(IDP_BOSS_CLOSE, m_imgClose, dpi);
  m_layout = LayOutBossKey(dpi);
  // States survive a change of DPI; only the places and the art change.
  m_close = {m_layout.close, m_close.state, &m_imgClose, Strip::Vertical, 0};
  m_ok = {m_layout.ok, m_ok.state, &m_imgOk, Strip::Vertical, 0};
  // The field is a child window rather than painted art, so it has to be moved and given a font
  // explicitly. Before OnInitDialog creates it there is no window to touch.
  if (m_field.m_hWnd) {
    const RECT& f = m_layout.field;
    MoveWindow(m_field.m_hWnd, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    // The field lets go of the old font before it is deleted.
    UniqueHFont font = CreatePointFont(kBossKeyFieldPoints, L"Arial", dpi);
    SendMessageW(m_field.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    m_fieldFont = std::move(font);
  }
  // Makes one skin font, at size 12, for the prompt. OnPaint checks fonts[0] before using it.
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12}, 0, dpi);
}

void CBosskey::ReleaseSkin() {
  for (SkinImage* image : {&m_imgFace, &m_imgOk, &m_imgClose}) image->Reset();
  m_fonts = SkinFonts();
}

// Turns the field's word into the stored layout, with flags in the high word and the key in the
// low word: field 0x0241 gives 0x00020041. With no target value, or an unchanged value, nothing is
// registered and the call succeeds.
bool CBosskey::ApplyKey() {
  const WORD field = m_field.GetHotKey();
  const BYTE key = LOBYTE(field);
  const BYTE flags = HIBYTE(field);
  const DWORD combined = MAKELONG(key, flags);
  if (!m_target.value || combined == *m_target.value) return true;
  const HotKeyRegistration registration = RegistrationOf(combined);
  // The same id is reused, so the old registration is dropped before the new one is tried. On
  // failure the stored value and name are left unchanged, and the dialog stays open because false
  // is returned.
  UnregisterHotKey(m_target.window, kBossHotKeyId);
  if (!RegisterHotKey(m_target.window, kBossHotKeyId, registration.modifiers, registration.virtualKey)) {
    MessageBoxW(m_hWnd, L"\u6CE8\u518C\u70ED\u952E\u5931\u8D25", L"ZanduSablor", MB_OK);  // 注册热键失败
    return false;
  }
  *m_target.value = combined;
  // The display name is built from the same key and flags that were just stored.
  if (m_target.name) *m_target.name = HotKeyName(key, flags);
  return true;
}

void CBosskey::OnOK() {
  if (ApplyKey()) EndDialog(IDOK);
}

// The order matches BossKeyItem (close, prompt, field, OK), so the indices used by focus moves and
// Press line up with this list.
std::vector<AccessibleItem> CBosskey::AccessibleItems() const {
  auto button = [](const wchar_t* name, const SkinButton& b) {
    AccessibleItem item{name, ROLE_SYSTEM_PUSHBUTTON, b.rect};
    // State 1 is the lit state, the same one OnLButtonUp requires before the close button acts.
    item.hot = b.state == 1;
    return item;
  };
  std::vector<AccessibleItem> items;
  items.reserve(kItemCount);
  items.push_back(button(L"关闭", m_close));
  AccessibleItem prompt{L"请输入老板键:", ROLE_SYSTEM_STATICTEXT, m_layout.prompt};
  prompt.focusable = false;
  items.push_back(prompt);
  // The field is a real control: the system describes it (its value is the key).
  AccessibleItem field{L"老板键", ROLE_SYSTEM_HOTKEYFIELD, m_layout.field};
  field.window = m_field.m_hWnd;
  // Until the field window exists the item is reported invisible, so focus cycling skips it.
  field.visible = m_field.m_hWnd != nullptr;
  items.push_back(field);
  items.push_back(button(L"确定", m_ok));
  return items;
}

// The two checks are independent. The prompt and the field do nothing when pressed.
void CBosskey::Press(int item) {
  if (item == kCloseItem) EndDialog(IDCANCEL);
  if (item == kOkItem) OnOK();
}

void CBosskey::OnPaint() {
  const BossKeyLayout& l = m_layout;
  PaintBuffered(m_hWnd, l.size.cx, l.size.cy, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    DrawWholeImage(g, m_imgFace.Get(), 0, 0, l.size.cx, l.size.cy);
    DrawButton(g, m_close);
    DrawButton(g, m_ok);
    DrawRing(g, l.dpi);
    if (!m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFF)};
      Gdiplus::StringFormat format(0, 0);
      // When the fallback family is in use, the whole prompt box is shifted down by the layout's
      // fallbackDrop.
      const int drop = m_fonts.fallback ? l.fallbackDrop : 0;
      g.DrawString(L"\u8BF7\u8F93\u5165\u8001\u677F\u952E:", -1, m_fonts.fonts[0].get(),
                   RectFromBounds(l.prompt.left, l.prompt.top + drop, l.prompt.right, l.prompt.bottom + drop),
                   &format, &white);  // 请输入老板键:
    }
  });
}

void CBosskey::OnMouseMove(POINT point) { LightButtons({&m_close, &m_ok}, point); }

// A press on a button starts no drag, so its release can still reach OnLButtonUp. A press anywhere
// else on the face drags the window.
void CBosskey::OnLButtonDown(POINT point) {
  if (PtInRect(&m_close.rect, point) || PtInRect(&m_ok.rect, point)) return;
  BeginWindowDrag(m_hWnd);
}

void CBosskey::OnLButtonUp(POINT point) {
  // Close acts only while its state is 1 (lit); OK acts on any release inside its rectangle.
  if (PtInRect(&m_close.rect, point)) {
    if (m_close.state == 1) Press(kCloseItem);
  } else if (PtInRect(&m_ok.rect, point)) {
    Press(kOkItem);
  }
}
