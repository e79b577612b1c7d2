#pragma once

#include <windows.h>

#include <string>
#include <utility>

class CWnd;

// What a request to open the game carries: the game's address and the
// server's name for the title.
struct GameOpening {
  std::wstring gameUrl;
  std::wstring serverName;
};

// What the windows share, and where to find the main and game windows. The
// main window is the one session of the process: it registers itself while
// it lives. Values one window hands another travel with the message or task
// that hands them over (AppMessages.h); what stays here is state several
// windows read, each value written only through its operation below.
class ClientSession {
 public:
  virtual HWND MainWindow() const = 0;
  virtual HWND GameWindow() const = 0;  // null while no game window is open
  // The page area is going away: the session forgets it if it is its own.
  virtual void ForgetPageArea(const CWnd* page) = 0;
  // The page asked for the game: opens the game window on `opening`, or
  // shows the one that is open and hands it the new address and server.
  virtual void OpenGame(const GameOpening& opening) = 0;
  // The page opened a trusted game link in a new window: nothing opens, but
  // an open game window reloads that address on F9 from now on.
  virtual void NoteGameLink(const std::wstring& gameUrl) = 0;
  // The page asked for customer service with `parameter`: started on the
  // game window once the plugin is in place. On the main window's thread.
  virtual void StartCustomerService(std::wstring parameter) = 0;

  // The account of the settings, which the access page is built from.
  // Written once by the main window as it reads its settings.
  const std::wstring& Uid() const { return m_strUid; }
  const std::wstring& Suid() const { return m_strSuid; }
  void SetAccount(std::wstring uid, std::wstring suid);

  // Whether the account is bound (the game window then hides its
  // trial-account button). The page area's and the activation page's
  // script say so; the game window reads it whenever it lays itself out.
  bool AccountBound() const { return m_bBound != 0; }
  void SetAccountBound(bool bound) { m_bBound = bound ? 1 : 0; }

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
  // by the main window, changed in the boss-key dialog.
  DWORD BossKey() const { return m_dwHotKey; }
  const std::wstring& BossKeyName() const { return m_strHotName; }
  void SetBossKey(DWORD key, std::wstring name);
  // The player chose a new boss key, registered already on the main
  // window: the main window also saves it and tells the install's other
  // clients. Here only stored.
  virtual void ChangeBossKey(DWORD key, std::wstring name) { SetBossKey(key, std::move(name)); }

  // Whether the game window opens (and stays) maximised: the game window
  // changes it as the player maximises or restores it, the main window
  // reads it when it opens the next one.
  bool MaximizeGame() const { return m_bMaximizeGame != 0; }
  void SetMaximizeGame(bool maximize) { m_bMaximizeGame = maximize ? 1 : 0; }

 protected:
  ClientSession() = default;
  ~ClientSession() = default;
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

 private:
  std::wstring m_strUid;
  std::wstring m_strSuid;
  int m_bBound = 1;
  std::wstring m_strPayUrl;
  RECT m_rcPage{};
  DWORD m_dwHotKey = 0xFFFFFFFF;
  std::wstring m_strHotName = L"无";
  int m_bMaximizeGame = 1;
};

// The live session, or null before the main window is up and after it is gone.
ClientSession* Session();
void RegisterSession(ClientSession* session);
void UnregisterSession(const ClientSession* session);  // only if it is the registered one

HWND MainWindowHandle();  // null when there is no main window
HWND GameWindowHandle();  // null when there is no game window
