// One boss key for every client of the install: one client holds it; a
// press there hides (or shows again) every client's windows; when it ends,
// or another client chooses a new key, the key moves.
#include <windows.h>

#include <vector>

#include "AppMessages.h"
#include "BossKey.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "MainWnd.h"
#include "OwnedPopups.h"
#include "Settings.h"

namespace {
// A client that does not answer within this is left out of the decision.
constexpr UINT kAskWaitMs = 500;
}  // namespace

void CMainWnd::RegisterBossKey() {
  if (m_session.BossKey() == kNoHotKey) {
    WantBossKey(false);
    return;
  }
  const HotKeyRegistration key = RegistrationOf(m_session.BossKey());
  // Taken already (by another client of the install, which then acts for
  // this one too, or by another program): the player is told nothing.
  m_bBossKey = RegisterHotKey(m_hWnd, kBossHotKeyId, key.modifiers, key.virtualKey) != 0;
  if (!m_bBossKey && !m_bBossKeyWanted) {
    LogInfo(L"boss key: " + m_session.BossKeyName() + L" is held by another client of this install or another program");
  } else if (m_bBossKey && m_bBossKeyWanted) {
    LogInfo(L"boss key: " + m_session.BossKeyName() + L" taken over");
  }
  WantBossKey(!m_bBossKey);
}

void CMainWnd::UnregisterBossKey() {
  UnregisterHotKey(m_hWnd, kBossHotKeyId);
  m_bBossKey = false;
  WantBossKey(false);
}

void CMainWnd::WantBossKey(bool want) {
  if (want == m_bBossKeyWanted) return;
  m_bBossKeyWanted = want;
  if (want) {
    SetTimer(m_hWnd, kBossKeyRetryTimerId, kBossKeyRetryMs, nullptr);
  } else {
    KillTimer(m_hWnd, kBossKeyRetryTimerId);
  }
}

void CMainWnd::HandOverBossKey() { TellOtherClients(kBossKeyFree, 0); }

void CMainWnd::TellOtherClients(WPARAM call, LPARAM lParam) {
  for (HWND window : MainWindowsOfInstall(m_strExePath)) {
    if (window == m_hWnd) continue;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    AllowSetForegroundWindow(processId);  // a show there may bring its window forward
    PostMessageW(window, BossKeyMessage(), call, lParam);
  }
}

void CMainWnd::OnBossKeyChosen() {
  // The dialog registered it on this window already and put it in the session.
  m_bBossKey = true;
  WantBossKey(false);
  SaveOwnChanges();  // saved before the others are told to read it
  TellOtherClients(kBossKeyChanged, 0);
}

void CMainWnd::OnBossKeyPressed() {
  std::vector<HWND> clients = MainWindowsOfInstall(m_strExePath);
  std::vector<LRESULT> answers;
  answers.push_back(OnBossKeyCall(kBossKeyAsk, 0));
  for (HWND window : clients) {
    if (window == m_hWnd) continue;
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, BossKeyMessage(), kBossKeyAsk, 0, SMTO_ABORTIFHUNG, kAskWaitMs, &answer);
    answers.push_back(static_cast<LRESULT>(answer));
  }
  const BossKeyPress press = DecideBossKeyPress(answers.data(), answers.size());
  TellOtherClients(press.call, press.showAnyway);
  OnBossKeyCall(press.call, press.showAnyway);  // last: this window may take the foreground
}

LRESULT CMainWnd::OnBossKeyCall(WPARAM call, LPARAM lParam) {
  HWND target = CurrentWindow();
  switch (call) {
    case kBossKeyAsk:
      return kBossKeyAnswered | (IsWindowVisible(target) ? kBossKeyShown : 0) |
             (m_bBossHid ? kBossKeyHidSomething : 0);
    case kBossKeyHide:
      if (!IsWindowVisible(target)) return 0;  // in the tray already: nothing to bring back later
      // Hiding a window leaves the windows it owns on screen: an open
      // prompt goes and comes back with it.
      m_hiddenPopups = HideOwnedPopups(target);
      m_hHiddenPopupsOwner = target;
      ShowWindow(target, SW_HIDE);
      m_bBossHid = true;
      return 0;
    case kBossKeyShow:
      if (!m_bBossHid && lParam != 1) return 0;  // it was in the tray before the press
      ShowWindow(target, SW_SHOW);
      ShowHiddenPopups(target);
      SetForegroundWindow(target);
      return 0;
    case kBossKeyChanged: {
      // The changing client saved the key and holds it now.
      if (m_bBossKey) UnregisterHotKey(m_hWnd, kBossHotKeyId);
      m_bBossKey = false;
      const std::wstring text = ReadIniString(m_strIniPath, L"hotkey", L"121");
      const DWORD key = text.empty() ? kNoHotKey : static_cast<DWORD>(wcstol(text.c_str(), nullptr, 10));
      m_session.SetBossKey(key, ReadIniString(m_strIniPath, L"hotName", L"F10"));
      m_savedSettings.hotKey = m_session.BossKey();
      m_savedSettings.hotName = m_session.BossKeyName();
      LogInfo(L"boss key: changed by another client of this install to " + m_session.BossKeyName());
      WantBossKey(key != kNoHotKey);  // its holder may end without a word
      return 0;
    }
    case kBossKeyFree:
      if (!m_bBossKey) RegisterBossKey();
      return 0;
    default:
      return 0;
  }
}
