#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "SettingsLayout.h"
#include "SkinButton.h"
#include "SkinDialog.h"
#include "SkinFonts.h"
#include "SkinImage.h"

// The skinned prompt that asks, after a crash, whether the report may go
// to the operator: what it holds and its size, "send" and "don't send",
// and a box for sending always from now on. Keyboard: Tab and Shift+Tab
// move through the box and the buttons, Space presses what has the focus,
// Enter sends unless "don't send" or the close button has the focus,
// Escape does not send. DoModal answers IDOK to send, IDCANCEL not to.
class CCrashConsent : public CSkinDialog {
 public:
  explicit CCrashConsent(size_t reportBytes);
  ~CCrashConsent() override;

  bool Always() const { return m_bAlways != 0; }

  BOOL OnInitDialog() override;

  enum Item { kTitleItem, kCloseItem, kTextItem, kAlwaysItem, kSendItem, kDontSendItem, kItemCount };
  std::vector<AccessibleItem> AccessibleItems() const override;

  // What tests read: where the parts stand.
  const RECT& SendButton() const { return m_send.rect; }
  const RECT& DontSendButton() const { return m_dontSend.rect; }
  const RECT& AlwaysOption() const { return m_layout.autoStart; }

 private:
  // The items' side: what pressing one does; before any key the keys start
  // from "send", which Enter presses but on the other two buttons; Escape
  // does not send.
  void Press(int item) override;
  int KeyStart() const override { return kSendItem; }
  int EnterItem() const override { return kSendItem; }
  int EscapeItem() const override { return kDontSendItem; }

  // The face: its layout and art at a DPI, its painting and the mouse.
  void ApplyDpi(int dpi) override;
  SIZE Size96() const override { return kSettingsSize96; }
  SIZE Size() const override { return m_layout.size; }
  void ReleaseSkin() override;
  void OnPaint() override;
  void OnMouseMove(POINT point) override;
  void OnLButtonDown(POINT point) override;
  void OnLButtonUp(POINT point) override;
  std::wstring Description() const;

  size_t m_reportBytes = 0;
  int m_bAlways = 0;
  SettingsLayout m_layout;
  SkinButton m_close, m_send, m_dontSend;
  SkinFonts m_fonts;
  SkinImage m_imgClose, m_imgOption, m_imgButton, m_imgFrame;
};
