// The main window's tray icon and its menu.
#include <windows.h>
#include <shellapi.h>

#include "AppMessages.h"
#include "Log.h"
#include "MainWnd.h"
#include "OwnedPopups.h"
#include "resource.h"

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void CMainWnd::OnTaskbarCreated() {
  // A new taskbar (Explorer restarted, or started after us at boot) knows
  // no icon: ours goes in again. Where the old one survived, it is refreshed.
  m_bTrayIcon = false;
  TrayIcon(NIM_ADD);
  if (!m_bTrayIcon) TrayIcon(NIM_MODIFY);
}

void CMainWnd::TrayIcon(DWORD action) {
  if (action == NIM_ADD) {
    // The taskbar's announcement reaches a program running elevated too.
    ChangeWindowMessageFilterEx(m_hWnd, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
  }
  NOTIFYICONDATAW data{};
  // The size of the record as far as the fields used here; 956 bytes in the 32-bit build.
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = m_hWnd;
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAYNOTIFY;
  data.hIcon = m_hIcon;
  lstrcpynW(data.szTip, L"ZanduSablor", ARRAYSIZE(data.szTip));
  const bool ok = Shell_NotifyIconW(action, &data) != 0;
  if (action == NIM_ADD || action == NIM_MODIFY) m_bTrayIcon = ok;
  if (action == NIM_DELETE) m_bTrayIcon = false;
  // No taskbar yet (a start at boot before it): the icon comes with its announcement.
  if (action == NIM_ADD && !ok) LogWarn(L"tray: no icon yet, waiting for the taskbar");
}

void CMainWnd::OnTrayNotify(UINT mouseMessage) {
  if (mouseMessage == WM_LBUTTONDBLCLK) {
    ShowCurrent();
  } else if (mouseMessage == WM_RBUTTONDOWN) {
    ShowTrayMenu();
  }
}

void CMainWnd::ShowCurrent() {
  HWND target = CurrentWindow();
  ShowWindow(target, IsIconic(target) ? SW_RESTORE : SW_SHOW);
  ShowHiddenPopups(target);  // a prompt the boss key hid with it
  SetForegroundWindow(target);
}

void CMainWnd::ShowTrayMenu() {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  POINT cursor{};
  GetCursorPos(&cursor);
  SetForegroundWindow(m_hWnd);
  TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
  // Lets the menu close when the player clicks elsewhere.
  PostMessageW(m_hWnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
}
