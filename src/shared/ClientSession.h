#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The values page script hands over and the windows share, and where to
// find the main and game windows. The main window is the one session of the
// process: it registers itself while it lives, and windows that it owns read
// and write these members without knowing its class.
class ClientSession {
 public:
  virtual HWND MainWindow() const = 0;
  virtual HWND GameWindow() const = 0;  // null while no game window is open
  // The page area is going away: the session forgets it if it is its own.
  virtual void ForgetPageArea(const CWnd* page) = 0;

  int m_bBound = 1;                 // account bound; set by page script, read by the game window
  std::wstring m_strPayUrl;         // pay page given by page script
  int m_bWaitFirstPage = 1;         // 1 until the page area has shown its first page
  std::wstring m_strImParam;        // parameter of the page's show-IM request
  std::wstring m_strUid;
  std::wstring m_strSuid;
  std::wstring m_strUserName;       // read from the portal page
  std::wstring m_strGameUrl;
  std::wstring m_strServerName;
  RECT m_rcPage{};                  // content rectangle of the main window's skin
  DWORD m_dwHotKey = 0xFFFFFFFF;    // modifiers in the high word, key in the low word; all ones: none
  std::wstring m_strHotName = L"无";
  int m_bMaximizeGame = 1;
  int m_bRegistered = 0;            // the page reported a successful registration

 protected:
  ClientSession() = default;
  ~ClientSession() = default;
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;
};

// The live session, or null before the main window is up and after it is gone.
ClientSession* Session();
void RegisterSession(ClientSession* session);
void UnregisterSession(const ClientSession* session);  // only if it is the registered one

HWND MainWindowHandle();  // null when there is no main window
HWND GameWindowHandle();  // null when there is no game window
