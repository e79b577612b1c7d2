#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BossKeyLayout.h"
#include "HotKeyEdit.h"
#include "SkinButton.h"
#include "SkinDialog.h"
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
class CBosskey : public CSkinDialog {
 public:
  CBosskey(CWnd* parent, BossKeyTarget target);
  ~CBosskey() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The OK procedure: false (the dialog stays) when the key could not be registered.
  bool ApplyKey();

  // What it shows, in reading order (the order of BossKeyItem).
  std::vector<AccessibleItem> AccessibleItems() const override;

  static constexpr UINT kFieldId = 127;
  enum BossKeyItem { kCloseItem, kPromptItem, kFieldItem, kOkItem, kItemCount };

  // What tests read: where the buttons stand, and the hot-key field.
  const RECT& CloseButton() const { return m_close.rect; }
  const RECT& OkButton() const { return m_ok.rect; }
  HWND KeyField() const { return m_field.m_hWnd; }

 private:
  void OnPaint() override;
  void OnMouseMove(POINT point) override;
  void OnLButtonDown(POINT point) override;
  void OnLButtonUp(POINT point) override;
  // What a click on a button does; the mouse, the keys and the default
  // action all end here.
  void Press(int item) override;
  // Escape on a button closes the dialog (in the field it is the field's).
  int EscapeItem() const override { return kCloseItem; }
  void ApplyDpi(int dpi) override;
  SIZE Size96() const override { return kBossKeySize96; }
  SIZE Size() const override { return m_layout.size; }
  void ReleaseSkin() override;

  SkinButton m_close, m_ok;
  CHotKeyEdit m_field;
  // Where everything stands at the dialog's DPI (the DPI of its owner's
  // monitor when it opened, or the one a WM_DPICHANGED brought).
  BossKeyLayout m_layout;
  BossKeyTarget m_target;
  SkinImage m_imgFace, m_imgOk, m_imgClose;
  SkinFonts m_fonts;
  UniqueHFont m_fieldFont;
};
