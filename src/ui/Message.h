#pragma once

#include <windows.h>

#include <vector>

#include "AccessibleSkin.h"
#include "Dialog.h"
#include "SkinButton.h"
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
class CMessage : public CDialog, public AccessibleSource {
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
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The keys stay with the dialog: it has no controls for the dialog
  // manager to move between.
  BOOL PreTranslateMessage(MSG* msg) override;

  // What it shows, in reading order (the order of SettingsItem).
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const override { return m_nFocus; }
  void DoDefaultAction(int index) override;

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
  void OnPaint();
  void OnMouseMove(POINT point);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  void Cancel();
  void SetExitDirectly(bool exitDirectly);
  // What a click on an item does; the mouse and the default action both end here.
  void Activate(int item);
  // Selects one of the radios (kExitItem or kTrayItem), telling listeners when it changes.
  void SelectRadio(int item);
  void ToggleAutoStart();
  void OnKeyDown(WPARAM key);
  // Moves the keyboard focus to `item` and shows where it is.
  void FocusItem(int item);
  // Lays the dialog out at `dpi` and loads its art and fonts for it.
  void ApplyDpi(int dpi);
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);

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
  int m_nFocus = -1;  // a SettingsItem, or -1
};
