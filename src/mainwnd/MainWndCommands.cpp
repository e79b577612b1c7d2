// What the main window does for its buttons, keys, tray menu and the
// messages of the other windows; the close policy.
#include <windows.h>
#include <shellapi.h>

#include <utility>

#include "AppMessages.h"
#include "CacheCleaner.h"
#include "GameWindowSeam.h"
#include "Log.h"
#include "MainWnd.h"
#include "OwnedPopups.h"
#include "Message.h"
#include "WebDlg.h"
#include "Settings.h"
#include "StartAtBoot.h"
#include "resource.h"

void CMainWnd::RunButton(int button) {
  switch (button) {
    case kBtnClose:
      AskExit(m_hWnd, m_hWnd);
      break;
    case kBtnMinimise:
      SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case kBtnHome:
    case kBtnPay:
    case kBtnService:
    case kBtnForum:
      ShellExecuteW(nullptr, L"open", MainLinkUrl(button).c_str(), nullptr, nullptr, SW_SHOW);
      break;
    default:
      break;
  }
}

BOOL CMainWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit(m_hWnd, m_hWnd);
    return TRUE;
  }
  return FALSE;
}

HWND CMainWnd::CurrentWindow() const {
  if (HWND game = GameWindowHandle(m_pGameWnd.get())) return game;
  return m_hWnd;
}

void CMainWnd::ToggleVisible() {
  HWND target = CurrentWindow();
  // Hiding a window leaves the windows it owns on screen: an open prompt
  // goes and comes back with it.
  if (IsWindowVisible(target)) {
    m_hiddenPopups = HideOwnedPopups(target);
    m_hHiddenPopupsOwner = target;
    ShowWindow(target, SW_HIDE);
  } else {
    ShowWindow(target, SW_SHOW);
    ShowHiddenPopups(target);
    SetForegroundWindow(target);
  }
}

void CMainWnd::ShowHiddenPopups(HWND target) {
  if (target == m_hHiddenPopupsOwner) ShowPopupsAgain(target, m_hiddenPopups);
  m_bBossHid = false;
  m_hiddenPopups.clear();
  m_hHiddenPopupsOwner = nullptr;
}

void CMainWnd::OnCommand(UINT id) {
  switch (id) {
    case ID_TRAY_TOGGLE:
      ToggleVisible();
      break;
    case ID_TRAY_CLEAR_CACHE:
      StartClearCacheWorker();
      break;
    case ID_TRAY_SETTINGS: {
      ReadChoicesAfresh();
      CMessage settings;
      settings.SelectSettingsLayout(&m_nCloseType, &m_nAutoStart);
      // Saved at once, not at exit: the other clients of the install see
      // the choice, and the Run value follows the box.
      if (settings.DoModal() == IDOK) {
        ApplyStartAtBoot(m_nAutoStart != 0, m_strExePath);
        // Both as the player confirmed them, changed or not.
        WriteIniInt(m_strIniPath, L"CloseType", m_savedSettings.closeType = m_nCloseType);
        WriteIniInt(m_strIniPath, L"AutoStart", m_savedSettings.autoStart = m_nAutoStart);
      }
      break;
    }
    case ID_TRAY_EXIT:
      LogInfo(L"exit: chosen in the tray menu");
      m_bForceExit = 1;
      SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CMainWnd::OnClose() {
  if (!IsRealExit(m_nCloseType, m_bForceExit)) {
    ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  LogInfo(L"exit: the main window closes");
  ReleaseSkin();
  m_pWebDlg.reset();   // its browser torn down, its window gone
  m_pGameWnd.reset();  // the game window's one end
  TrayIcon(NIM_DELETE);
  SaveOwnChanges();
  UnregisterBossKey();
  HandOverBossKey();
  ShowWindow(m_hWnd, SW_HIDE);
  DestroyWindow();
}

void CMainWnd::SaveOwnChanges() {
  if (!m_bSettingsRead) return;  // no choice of this client's to save yet
  ClientSettings now = m_savedSettings;
  now.closeType = m_nCloseType;
  now.autoStart = m_nAutoStart;
  now.hotKey = m_session.BossKey();
  now.hotName = m_session.BossKeyName();
  SaveChangedSettings(m_strIniPath, now, m_savedSettings);
}

void CMainWnd::ReadChoicesAfresh() {
  SaveOwnChanges();  // a change of this client's own goes first
  if (GetFileAttributesW(m_strIniPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  m_nCloseType = m_savedSettings.closeType = ReadIniInt(m_strIniPath, L"CloseType", 0);
  m_nAutoStart = m_savedSettings.autoStart = ReadIniInt(m_strIniPath, L"AutoStart", 0);
}

void CMainWnd::OpenGame(const GameOpening& opening) {
  if (m_pGameWnd) {
    HandGameOpening(m_pGameWnd.get(), opening);
  } else {
    m_pGameWnd = CreateGameWindow(m_session, opening);
    HWND game = GameWindowHandle(m_pGameWnd.get());
    if (!game) {
      // No game window could be made: stay where the player is.
      LogError(L"game window could not be opened");
      return;
    }
    LogInfo(L"game window opened, " + std::wstring(opening.gameUrl.empty() ? L"no address" : L"game address ") +
            AddressForLog(opening.gameUrl));
    if (m_session.MaximizeGame()) SendMessageW(game, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowWindow(game, SW_SHOW);
  }
  ShowWindow(m_hWnd, SW_HIDE);
}

void CMainWnd::NoteGameLink(const std::wstring& gameUrl) {
  if (m_pGameWnd) HandGameLink(m_pGameWnd.get(), gameUrl);
}

void CMainWnd::OnCloseGame() {
  if (m_pGameWnd) {
    // It may be inside its own prompt or dialog now: the object goes when that returns.
    m_pGameWnd.reset();
    LogInfo(L"game window closed");
  }
  if (m_pWebDlg) m_pWebDlg->Refresh();
  ShowWindow(m_hWnd, SW_SHOW);
  SetForegroundWindow(m_hWnd);
}

void CMainWnd::StartCustomerService(std::wstring parameter) {
  if (!m_bPluginUnpacked) {
    // The service starts once the plugin is in place, with the request made last.
    m_strImParam = std::move(parameter);
    m_bShowImWaiting = true;
    return;
  }
  if (!parameter.empty() && m_pGameWnd) ShowImOnGameWindow(m_pGameWnd.get(), parameter);
}
