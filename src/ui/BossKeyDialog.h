#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "AccessibleSkin.h"
#include "BossKeyLayout.h"
#include "Dialog.h"
#include "HotKeyEdit.h"
#include "SkinButton.h"
#include "SkinFonts.h"
#include "SkinImage.h"

// Where the boss key lives: the window it is registered for (id 1224), the
// stored value (hot-key field flags in the high word, key in the low word;
// all ones: none) and its display name.
struct BossKeyTarget {
  HWND window = nullptr;
  DWORD* value = nullptr;
  std::wstring* name = nullptr;
};

// The skinned boss-key dialog: shows the current key in a hot-key field;
// OK registers the new combination and stores it. Enter and Escape are no
// dialog keys while the field has the focus: they reach the field. Tab and
// Shift+Tab move the focus between the field and the two buttons; on a
// button Enter and Space press it and Escape closes the dialog.
class CBosskey : public CDialog, public AccessibleSource {
 public:
  CBosskey(CWnd* parent, BossKeyTarget target);
  ~CBosskey() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The OK procedure: false (the dialog stays) when the key could not be registered.
  bool ApplyKey();

  // What it shows, in reading order (the order of BossKeyItem).
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const override;
  void DoDefaultAction(int index) override;

  static constexpr UINT kFieldId = 127;
  enum BossKeyItem { kCloseItem, kPromptItem, kFieldItem, kOkItem, kItemCount };

  // What tests read: where the buttons stand, and the hot-key field.
  const RECT& CloseButton() const { return m_close.rect; }
  const RECT& OkButton() const { return m_ok.rect; }
  HWND KeyField() const { return m_field.m_hWnd; }

 private:
  void OnPaint();
  void OnMouseMove(POINT point);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  // What a click on a button does; the mouse and the default action both end here.
  void Activate(int item);
  // Moves the keyboard focus to `item`: the field itself, or the dialog
  // for a button.
  void FocusItem(int item);
  // Lays the dialog out at `dpi` and loads its art and fonts for it.
  void ApplyDpi(int dpi);
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);

  SkinButton m_close, m_ok;
  CHotKeyEdit m_field;
  // Where everything stands at the dialog's DPI (the DPI of its owner's
  // monitor when it opened, or the one a WM_DPICHANGED brought).
  BossKeyLayout m_layout;
  BossKeyTarget m_target;
  SkinImage m_imgFace, m_imgOk, m_imgClose;
  SkinFonts m_fonts;
  UniqueHFont m_fieldFont;
  int m_nFocus = kFieldItem;  // a BossKeyItem
};
