#pragma once

#include <windows.h>

#include <string>
#include <utility>

// What a request to open the game carries: the game's address and the
// server's name for the title.
struct GameOpening {
  std::wstring gameUrl;
  std::wstring serverName;
};

// What the client's windows share while the client runs. The application
// owns it and outlives every window; it hands it to the main window, which
// hands it on to the windows it makes. Values one window hands another
// travel with the message, task or call that hands them over
// (AppMessages.h); what stays here is state several windows read, each
// value written only through its operation below, on the window thread.
class ClientSession {
 public:
  ClientSession() = default;
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // The main window, where the other windows send what is the main
  // window's to decide (leaving the game, exiting): null until it is
  // created and again once it is gone. Written by the main window alone.
  HWND MainWindow() const { return m_hMainWnd; }
  void SetMainWindow(HWND window) { m_hMainWnd = window; }

  // The account of the settings, which the access page is built from.
  // Written once by the main window as it reads its settings.
  const std::wstring& Uid() const { return m_strUid; }
  const std::wstring& Suid() const { return m_strSuid; }
  void SetAccount(std::wstring uid, std::wstring suid);

  // Whether the account is bound (the game window then hides its
  // trial-account button). The page area's and the activation page's
  // script say so; the game window reads it whenever it lays itself out.
  bool AccountBound() const { return m_bBound; }
  void SetAccountBound(bool bound) { m_bBound = bound; }

  // The pay page the portal page gave last (empty: none yet); the game
  // window's pay button and the pay window read it when they open.
  const std::wstring& PayUrl() const { return m_strPayUrl; }
  void SetPayUrl(std::wstring url) { m_strPayUrl = std::move(url); }

  // The main window's content rectangle, in its window coordinates, at its
  // current scale; the page area stands over it. The main window lays it out.
  const RECT& PageRect() const { return m_rcPage; }
  void SetPageRect(const RECT& page) { m_rcPage = page; }

  // The boss key: hot-key field flags in the high word, key in the low
  // word, all ones for none; and its display name. Read from the settings
  // by the main window; a key chosen in the game window's dialog is
  // stored here and the main window told (WM_BOSSKEYCHOSEN).
  DWORD BossKey() const { return m_dwHotKey; }
  const std::wstring& BossKeyName() const { return m_strHotName; }
  void SetBossKey(DWORD key, std::wstring name);

  // Whether the game window opens (and stays) maximised: the game window
  // changes it as the player maximises or restores it, the main window
  // reads it when it opens the next one.
  bool MaximizeGame() const { return m_bMaximizeGame; }
  void SetMaximizeGame(bool maximize) { m_bMaximizeGame = maximize; }

 private:
  HWND m_hMainWnd = nullptr;
  std::wstring m_strUid;
  std::wstring m_strSuid;
  bool m_bBound = true;
  std::wstring m_strPayUrl;
  RECT m_rcPage{};
  DWORD m_dwHotKey = 0xFFFFFFFF;
  std::wstring m_strHotName = L"无";
  bool m_bMaximizeGame = true;
};
