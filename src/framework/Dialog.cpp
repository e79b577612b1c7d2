#include "Dialog.h"

#include "WinApp.h"

namespace {
// The dialog being created on this thread: the dialog manager sends a few
// messages before WM_INITDIALOG delivers our pointer.
thread_local CDialog* t_creating = nullptr;

HWND OwnerOf(CWnd* parent) {
  if (parent && parent->GetSafeHwnd()) return parent->GetSafeHwnd();
  CWinApp* app = CWinApp::Get();
  if (app && app->m_pMainWnd) return app->m_pMainWnd->GetSafeHwnd();
  return nullptr;
}
}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Everything is handled in WindowProc through the subclass; this procedure
  // only attaches the object at the first message the dialog manager sends.
  if (FromHandle(hwnd) || !t_creating) return FALSE;
  CDialog* dialog = t_creating;
  t_creating = nullptr;
  dialog->SubclassWindow(hwnd);
  // A template without a font starts with WM_INITDIALOG itself.
  if (message == WM_INITDIALOG) {
    HandlerFrame frame(dialog);
    return dialog->WindowProc(message, wParam, lParam);
  }
  return FALSE;
}

HWND CDialog::CreateFromTemplate(HWND owner) {
  t_creating = this;
  HWND hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                                 &CDialog::DialogProc, 0);
  t_creating = nullptr;
  if (hwnd && FromHandle(hwnd) != this) {
    ::DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  m_bModal = false;
  return CreateFromTemplate(parent ? parent->GetSafeHwnd() : nullptr) != nullptr;
}

INT_PTR CDialog::DoModal() {
  HWND owner = OwnerOf(m_pParentWnd);
  const bool disableOwner = owner && IsWindowEnabled(owner);
  m_bModal = true;
  m_nModalResult = -1;
  m_bModalRunning = true;
  if (!CreateFromTemplate(owner)) {
    m_bModal = m_bModalRunning = false;
    return -1;
  }
  if (disableOwner) EnableWindow(owner, FALSE);
  if (m_bModalRunning) {
    CenterWindow(owner);
    ShowWindow(m_hWnd, SW_SHOW);
    // Also ends when the dialog is destroyed from outside, e.g. with its owner.
    CWinApp::RunLoop([this] { return m_bModalRunning && m_hWnd != nullptr; });
  }
  if (disableOwner) EnableWindow(owner, TRUE);
  if (m_hWnd) {
    // Hand the activation back before the dialog disappears, so the owner
    // does not fall behind another program's window.
    if (owner && GetActiveWindow() == m_hWnd) SetActiveWindow(owner);
    ::DestroyWindow(m_hWnd);
  }
  m_bModal = false;
  return m_nModalResult;
}

void CDialog::EndDialog(INT_PTR result) {
  if (m_bModal) {
    m_nModalResult = result;
    m_bModalRunning = false;
    if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
    PostMessageW(nullptr, WM_NULL, 0, 0);  // wake the modal loop
  } else if (m_hWnd) {
    ::DestroyWindow(m_hWnd);
  }
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
          OnOK();
          return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          OnCancel();
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      OnCancel();
      return 0;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  return IsDialogMessageW(m_hWnd, msg);
}

void CDialog::CenterWindow(HWND owner) {
  RECT self{};
  GetWindowRect(m_hWnd, &self);
  RECT area{};
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
    area = info.rcWork;
  }
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  const int x = area.left + ((area.right - area.left) - width) / 2;
  const int y = area.top + ((area.bottom - area.top) - height) / 2;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
