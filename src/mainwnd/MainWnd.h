#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ClientSession.h"
#include "ExitPrompt.h"
#include "GameWindowSeam.h"
#include "LayeredSkin.h"
#include "MainLayout.h"
#include "OwnedWindow.h"
#include "PageAreaOwner.h"
#include "Settings.h"
#include "SkinButton.h"
#include "SkinImage.h"
#include "SkinnedItems.h"
#include "Wnd.h"

class CWebDlg;
class CVurerGame;
class CrashUploadWorker;
class Updater;

inline constexpr UINT kFirstRunTimerId = 1103;
inline constexpr UINT kUpdateTimerId = 1104;
inline constexpr UINT kFirstRunDelayMs = 300000;
// While another client of the install holds the boss key, how often this
// one tries to take it (the holder may have ended without a word).
inline constexpr UINT kBossKeyRetryTimerId = 1105;
inline constexpr UINT kBossKeyRetryMs = 5000;
inline constexpr UINT kTrayIconId = 5;
// The message a new taskbar sends every top-level window (registered by name).
UINT TaskbarCreatedMessage();

// The client's main window: the layered skinned face with the portal page
// area over its content rectangle, the tray icon and the boss key. The
// application makes it with the session, which outlives it; it names
// itself there (ClientSession::MainWindow) while its window lives, and
// hands the session on to the page area and the game window, which it
// holds by one pointer each. The windows below it reach it by messages to
// that handle, and the page area by its requests (PageAreaOwner).
class CMainWnd : public CWnd, public SkinnedWindow, public PageAreaOwner {
 public:
  // startMode 1: hidden start (the page area is made when first shown);
  // -1: visible start. `updater`, when given, is the application's and
  // outlives the window. Creates the window.
  CMainWnd(ClientSession& session, int startMode, Updater* updater = nullptr);
  ~CMainWnd() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Recomposes the face and pushes it to the screen.
  void Redraw();
  void CreatePage();
  void PlacePage();
  // Shows the game window if there is one, else this window; hides it if visible.
  void ToggleVisible();
  // Shows the game window if there is one, else this window, in front.
  void ShowCurrent();
  // The window the tray and the boss key act on.
  HWND CurrentWindow() const;

  // The page area's requests.
  void OpenGame(const GameOpening& opening) override;
  void StartCustomerService(std::wstring parameter) override;
  void NoteGameLink(const std::wstring& gameUrl) override;

  // What closing this window does from now on, as the settings dialog
  // sets it: 1 keeps the client in the tray, anything else exits.
  void SetClosePolicy(int closeType) { m_nCloseType = closeType; }

  // What tests and diagnostics may look at.
  CWebDlg* PageArea() const { return m_pWebDlg.get(); }
  CVurerGame* GameWnd() const { return m_pGameWnd.get(); }
  // The page area has been asked for (at once in a visible start, at the first showing in a hidden one).
  bool PageCreated() const { return m_bPageCreated != 0; }
  const std::array<SkinButton, kMainButtons>& Buttons() const { return m_buttons; }
  int RedrawCount() const { return m_nRedraws; }
  bool HasTrayIcon() const { return m_bTrayIcon; }
  bool HasBossKey() const { return m_bBossKey; }
  // The DPI the face is laid out and drawn at (its monitor's, or less where
  // the face would not fit the monitor's work area).
  int Dpi() const { return m_nDpi; }
  const SkinImage& Face() const { return m_imgBack; }
  const LayeredSkin& Frame() const { return m_layered; }

  // What a screen reader sees and Tab walks: the buttons in reading order,
  // then the page area (index kMainPageItem) (MainWndKeyboard.cpp).
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const { return m_items.FocusedItem(); }
  static constexpr int kMainPageItem = static_cast<int>(kMainReadingOrder.size());

 private:
  int OnCreate();
  // Loads the face and button art for `dpi`; false, keeping what was
  // loaded before, when the face cannot be loaded.
  bool LoadSkin(int dpi);
  void LayoutButtons();
  void OnDpiChanged(int dpi, const RECT* suggested);
  void OnMouseMove(POINT point);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  void OnClose();
  void OnShowWindow(bool shown);
  void KeepPageAbove(const WINDOWPOS& pos);
  void OnTimer(UINT_PTR id);
  void OnTrayNotify(UINT mouseMessage);
  void OnCommand(UINT id);
  // The game window asked to be left (WM_CLOSEGAME): its pointer lets go.
  void OnCloseGame();
  // The game window's boss-key dialog chose a key (WM_BOSSKEYCHOSEN).
  void OnBossKeyChosen();
  const RECT& PageRect() const { return m_session.PageRect(); }
  void OnAfterFirstFrame();
  // Once, after the first frame and the page area: the updater checks now,
  // and a timer has it check again every 6 hours; no thread waits in between.
  void StartUpdateChecks();
  // After a crash: the report goes out as the player chose (MainWndCrashReport.cpp).
  void StartCrashReport();
  void AskCrashReport(const std::wstring& dump);
  void SendCrashReport();
  void OnPluginUnpacked();
  void RunButton(int button);
  // A button's action as its click runs it: its light goes out, then it acts.
  void PressButton(int button);
  // The skinned items' side: an item pressed by key or screen reader, the
  // ring shown anew, the keyboard into the page area.
  void Press(int index) override;
  void RepaintRing(int, int) override { Redraw(); }
  bool FocusChild(int index) override;
  // The messages of the keyboard and of screen readers; true when `result`
  // is the answer and default processing is to be skipped.
  bool OnAccessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Writes the settings this client changed since it last read or wrote
  // them; another client's saved values stay.
  void SaveOwnChanges();
  // The close policy and start-at-boot choice as the file has them now
  // (another client of the install may have saved new ones).
  void ReadChoicesAfresh();
  // Reads the settings into the window and the session (first-start
  // account split included).
  void ReadSettings();
  void ShowTrayMenu();
  void TrayIcon(DWORD action);
  void OnTaskbarCreated();
  void RegisterBossKey();
  void UnregisterBossKey();
  // The boss key was pressed here: every client of the install hides, or
  // every one shows again.
  void OnBossKeyPressed();
  // What another client (or this one) asks about the boss key (BossKeyCall).
  LRESULT OnBossKeyCall(WPARAM call, LPARAM lParam);
  // This client stops holding the key: another client of the install takes it.
  void HandOverBossKey();
  // Posts `call` to the install's other clients' main windows.
  void TellOtherClients(WPARAM call, LPARAM lParam);
  // This client should hold the key but another holds it: tries again now and then.
  void WantBossKey(bool want);
  void ReleaseSkin();
  void ShowHiddenPopups(HWND target);

  ClientSession& m_session;
  int m_nWidth = 0;
  int m_nHeight = 0;
  OwnedWindow<CWebDlg> m_pWebDlg;
  GameWindowPtr m_pGameWnd;
  int m_bForceExit = 0;
  int m_nCloseType = 0;
  int m_nAutoStart = 0;
  std::wstring m_strExePath;
  std::wstring m_strExeDir;  // with trailing backslash
  HICON m_hIcon = nullptr;
  int m_bPageCreated = 0;
  std::wstring m_strIniPath;
  // The four saved settings as this client last read or wrote them.
  ClientSettings m_savedSettings;
  bool m_bSettingsRead = false;  // they are read after the first frame

  // Face and buttons.
  SkinImage m_imgBack, m_imgClose, m_imgMin, m_imgHome, m_imgPay, m_imgService, m_imgForum;
  std::array<SkinButton, kMainButtons> m_buttons{};
  LayeredSkin m_layered;
  int m_nDpi = kBaseDpi;
  int m_nRedraws = 0;
  bool m_bTrayIcon = false;
  bool m_bBossKey = false;
  bool m_bBossKeyWanted = false;
  // The last boss-key press hid this client's current window.
  bool m_bBossHid = false;
  // What the boss key hid with the window it hid (an open prompt).
  std::vector<HWND> m_hiddenPopups;
  HWND m_hHiddenPopupsOwner = nullptr;
  bool m_bUnpackStarted = false;
  bool m_bPluginUnpacked = false;  // the unpacking worker has reported back
  bool m_bShowImWaiting = false;   // a "ShowIM" came before that
  std::wstring m_strImParam;       // its parameter
  Updater* m_updater = nullptr;  // the application's: it checks for updates, on a worker
  std::unique_ptr<CrashUploadWorker> m_crashUpload;
  // The keyboard focus, its ring and the accessible object: no ring until a
  // key moved the focus, so a mouse player never sees one.
  SkinnedItems m_items{m_hWnd, *this};
};

