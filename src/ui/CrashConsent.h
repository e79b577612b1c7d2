#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "AccessibleSkin.h"
#include "Dialog.h"
#include "SettingsLayout.h"
#include "SkinButton.h"
#include "SkinFonts.h"
#include "SkinImage.h"

// The skinned prompt that asks, after a crash, whether the report may go
// to the operator: what it holds and its size, "send" and "don't send",
// and a box for sending always from now on. Keyboard: Tab and Shift+Tab
// move through the box and the buttons, Space presses what has the focus,
// Enter sends unless "don't send" or the close button has the focus,
// Escape does not send. DoModal answers IDOK to send, IDCANCEL not to.
class CCrashConsent : public CDialog, public AccessibleSource {
 public:
  explicit CCrashConsent(size_t reportBytes);
  ~CCrashConsent() override;

  bool Always() const { return m_bAlways != 0; }

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  enum Item { kTitleItem, kCloseItem, kTextItem, kAlwaysItem, kSendItem, kDontSendItem, kItemCount };
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const override { return m_nFocus; }
  void DoDefaultAction(int index) override;

  // What tests read: where the parts stand.
  const RECT& SendButton() const { return m_send.rect; }
  const RECT& DontSendButton() const { return m_dontSend.rect; }
  const RECT& AlwaysOption() const { return m_layout.autoStart; }

 private:
  void ApplyDpi(int dpi);
  void OnPaint();
  void OnMouseMove(POINT point);
  void OnLButtonUp(POINT point);
  void OnKeyDown(WPARAM key);
  void Activate(int item);
  void FocusItem(int item);
  std::wstring Description() const;

  size_t m_reportBytes = 0;
  int m_bAlways = 0;
  int m_nFocus = -1;
  SettingsLayout m_layout;
  SkinButton m_close, m_send, m_dontSend;
  SkinFonts m_fonts;
  SkinImage m_imgClose, m_imgOption, m_imgButton, m_imgFrame;
};
