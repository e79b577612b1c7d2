#pragma once

#include <windows.h>

#include <string>

#include "Wnd.h"

class CWebDlg;
class CVurerGame;

// The client's main window: the layered skinned face with the portal page
// area over its content rectangle, the tray icon, the boss key, and the
// strings that page script hands over for the game window. Exactly one
// exists per process; other windows reach it through g_pMainWnd.
class CMainWnd : public CWnd {
 public:
  explicit CMainWnd(int startMode);
  ~CMainWnd() override;

  // Members that other windows read and write.
  CWebDlg* m_pWebDlg = nullptr;
  CVurerGame* m_pGameWnd = nullptr;
  int m_bBound = 1;                 // account bound; set by page script, read by the game window
  std::wstring m_strPayUrl;         // pay page given by page script
  int m_bWaitFirstPage = 1;         // 1 until the page area has shown its first page
  std::wstring m_strImParam;        // parameter of the page's show-IM request
  std::wstring m_strUid;
  std::wstring m_strSuid;
  std::wstring m_strUserName;       // read from the portal page
  std::wstring m_strGameUrl;
  std::wstring m_strServerName;
  RECT m_rcPage{274, 205, 928, 619};  // content rectangle of the skin
  DWORD m_dwHotKey = 0xFFFFFFFF;    // modifiers in the high word, key in the low word; all ones: none
  std::wstring m_strHotName = L"无";
  int m_bMaximizeGame = 1;
  int m_bForceExit = 0;
  int m_nCloseType = 0;
  int m_nAutoStart = 0;
  std::wstring m_strExePath;
  std::wstring m_strExeDir;         // with trailing backslash
  int m_bPageCreated = 0;
  int m_bRegistered = 0;            // the page reported a successful registration
  std::wstring m_strIniPath;
};

extern CMainWnd* g_pMainWnd;

// The exit prompt; on OK sends WM_CLOSE to the main window, whose close
// policy then applies. True when the player confirmed.
bool AskExit(HWND mainWindow);
