#pragma once

#include "Wnd.h"

// A dialog from a dialog-template resource, modeless (Create) or modal
// (DoModal, which runs the application's own message loop so that message
// pre-translation keeps working and each dialog decides whether the dialog
// keys apply).
class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, CWnd* parent);
  ~CDialog() override;

  BOOL Create(UINT templateId, CWnd* parent);
  INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Applies the dialog keys (Tab, Enter, Escape); override to change that.
  BOOL PreTranslateMessage(MSG* msg) override;

  // Centres on the owner when it is visible, otherwise on the work area.
  void CenterWindow(HWND owner);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND CreateFromTemplate(HWND owner);

  bool m_bModal = false;
  bool m_bModalRunning = false;
  INT_PTR m_nModalResult = -1;
};
