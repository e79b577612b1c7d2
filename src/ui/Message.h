#pragma once

#include <windows.h>

#include <vector>

#include "SkinButton.h"
#include "SkinDialog.h"
#include "SkinFonts.h"
#include "SkinImage.h"
#include "SettingsLayout.h"

// The skinned settings dialog: what the main window's close button does
// (exit, or minimise to the tray) and whether the client starts at boot.
// Reads the two settings fields when it opens; OK writes them back (the
// main window saves them to the settings file at its next real exit).
// By keyboard: Tab and Shift+Tab move the focus through its controls in
// reading order, the arrows move between the two radios and select, Space
// presses what has the focus, Enter presses a focused button and otherwise
// saves, Escape cancels.
class CMessage : public CSkinDialog {
 public:
  CMessage();
  ~CMessage() override;

  // The settings layout, editing these fields (close policy: 0 never chosen,
  // 1 minimise to tray, 2 exit; start at boot: 0 or 1). OK writes them only
  // in this layout.
  void SelectSettingsLayout(int* closeType, int* autoStart) {
    m_nLayout = kSettingsLayout;
    m_pCloseType = closeType;
    m_pAutoStart = autoStart;
  }

  BOOL OnInitDialog() override;
  void OnOK() override;

  // What it shows, in reading order (the order of SettingsItem).
  std::vector<AccessibleItem> AccessibleItems() const override;

  static constexpr int kSettingsLayout = 2;
  enum SettingsItem {
    kTitleItem,
    kCloseItem,
    kCloseHeadingItem,
    kExitItem,
    kTrayItem,
    kStartHeadingItem,
    kAutoStartItem,
    kOkItem,
    kCancelItem,
    kItemCount
  };

  // What tests read: the option states, 0 or 1 (the two radios are always
  // opposite), and where the buttons and options stand.
  int ExitDirectly() const { return m_bExitDirectly; }
  int MinimiseToTray() const { return m_bMinimiseToTray; }
  int AutoStart() const { return m_bAutoStart; }
  const RECT& CloseButton() const { return m_close.rect; }
  const RECT& OkButton() const { return m_ok.rect; }
  const RECT& CancelButton() const { return m_cancel.rect; }
  const RECT& ExitOption() const { return m_rcExit; }
  const RECT& TrayOption() const { return m_rcTray; }
  const RECT& AutoStartOption() const { return m_rcAutoStart; }

 private:
  void OnPaint() override;
  void OnMouseMove(POINT point) override;
  void OnLButtonDown(POINT point) override;
  void OnLButtonUp(POINT point) override;
  // The arrows between the two radios, and Space on one.
  bool OnDialogKey(WPARAM key) override;
  void ApplyDpi(int dpi) override;
  SIZE Size96() const override { return kSettingsSize96; }
  SIZE Size() const override { return SIZE{m_nWidth, m_nHeight}; }
  void ReleaseSkin() override;
  // What a click on an item does; the mouse, the keys and the default
  // action all end here.
  void Press(int item) override;
  // Before any key the keys start from the chosen radio, as in any dialog,
  // though no ring shows there yet; Enter on an option saves, Escape cancels.
  int KeyStart() const override { return m_bExitDirectly ? kExitItem : kTrayItem; }
  int EnterItem() const override { return kOkItem; }
  int EscapeItem() const override { return kCancelItem; }
  void Cancel();
  void SetExitDirectly(bool exitDirectly);
  // Selects one of the radios (kExitItem or kTrayItem), telling listeners when it changes.
  void SelectRadio(int item);
  void ToggleAutoStart();

  int m_bExitDirectly = 0;
  int m_bMinimiseToTray = 0;
  int m_bAutoStart = 0;
  SkinButton m_close, m_ok, m_cancel;
  RECT m_rcCaption{}, m_rcExit{}, m_rcTray{}, m_rcAutoStart{};
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nLayout = 0;
  SkinFonts m_fonts;  // caption font, then body font
  // Where everything stands at the dialog's DPI (the DPI of its owner's
  // monitor when it opened, or the one a WM_DPICHANGED brought).
  SettingsLayout m_layout;
  SkinImage m_imgClose, m_imgOption, m_imgOk, m_imgCancel, m_imgFrame;
  int* m_pCloseType = nullptr;
  int* m_pAutoStart = nullptr;
};
