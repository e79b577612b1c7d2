#pragma once

#include <windows.h>
#include <exdisp.h>

#include <memory>
#include <string>
#include <vector>

#include "BrowserEvents.h"
#include "BrowserHost.h"
#include "GameAnimations.h"
#include "GameLayout.h"
#include "GamePageWindows.h"
#include "GameTitleBar.h"
#include "SkinnedItems.h"
#include "VipBlink.h"
#include "Wnd.h"

class CCustomerService;
class ClientSession;
class CJihuoWnd;
class CVipmsgWnd;
class CPayWnd;
class CWebCtrlInterFace;

// What an animation worker's tick animates.
enum GameFrames : WPARAM { kTrialFrames = 1, kSpinnerFrames = 2, kVipBlinkFrames = 3 };

inline constexpr UINT kTrialTimerId = 1001;
inline constexpr UINT kGameBrowserId = 120;
inline constexpr DWORD kTrialFrameMs = 150;
inline constexpr DWORD kSpinnerFrameMs = 80;
inline constexpr DWORD kVipBlinkMs = 600;

// The window the game runs in: a borderless, resizable popup with its own
// 40-pixel title bar of image buttons over the game page in the browser
// control. The main window creates it with the session, shows it and holds
// it by one pointer, whose release is the window's one end (End). The game
// window never ends itself: the leave button, a WM_CLOSE from anywhere and
// a destruction it did not ask for all post WM_CLOSEGAME to the main
// window, which then lets go of it. It never ends the program.
//
// Its parts are member objects: the title bar's face (GameTitleBar), the
// page windows over it (GamePageWindows), the animations (GameAnimations),
// customer service and its VIP button's blinking, and the skinned items
// (keyboard and screen readers). Animations are timed by worker threads and
// drawn here, on the UI thread, in WM_PAINT; every worker is stopped and
// joined in WM_CLOSE before anything it could reach is released.
struct GameOpening;

class CVurerGame : public CWnd, public CBrowserEvents, public SkinnedWindow {
 public:
  // Creates the window (hidden) on the game and server of `opening`. m_hWnd
  // stays null when it could not be created, e.g. without a browser control.
  // `session` outlives the window.
  CVurerGame(ClientSession& session, const GameOpening& opening);
  ~CVurerGame() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void NavigateGame(const std::wstring& url);
  // F9: loads the game address again, when it is on a trusted origin or on
  // the one the game opened on; anything else is refused.
  void ReloadGame(const std::wstring& url);
  // The page asked for customer service ("ShowIM"): set the service up.
  void StartCustomerService(const std::wstring& parameter);
  // The page asked for the game again while this window is open: F9 now
  // reloads the new address and the title names the new server.
  void TakeOpening(const GameOpening& opening);
  // The address F9 reloads from now on; the title keeps its server.
  void TakeReloadAddress(const std::wstring& gameUrl) { m_strGameUrl = gameUrl; }
  // The window's one end, run by the pointer that owns it: the window goes
  // now (its workers stopped and joined, its page windows with it), the
  // object once its own handlers and modal loops have returned.
  void End();
  // A window destroyed without End (by another program) asks its owner to
  // let go of it, as the leave button does.
  void PostNcDestroy() override;

  // Browser events of control 120 (GamePages.cpp).
  void OnTitleChange(UINT id, const std::wstring& text) override;
  void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers,
                         bool& cancel) override;
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

  // What the clearing worker runs (the real clearing steps by default) and
  // how it tells the result ("清除缓存成功" in a box of its own), a second
  // after the steps and once the button is freed. Tests put their own here.
  using ClearJob = GameAnimations::ClearJob;
  static ClearJob s_clearJob;
  static ClearJob s_clearReport;
  // The control the window hosts; a test names one that does not exist to
  // see the window fail.
  static CLSID s_browserClsid;

  // What tests read of the window's state.
  int Dpi() const { return m_nDpi; }  // what the window is laid out and drawn at
  int Width() const { return m_nWidth; }
  const TitleBarRects& Rects() const { return m_titleBar.Rects(); }
  const SkinButton& ItemButton(GameItem item) const { return m_titleBar.Button(item); }
  int Hover() const { return m_titleBar.Hover(); }
  bool TrialShown() const { return m_bTrialShown; }
  CJihuoWnd* ActivationWindow() const { return m_pages.Activation(); }
  CPayWnd* PayWindow() const { return m_pages.Pay(); }
  CVipmsgWnd* VipWindow() const { return m_pVipWnd; }
  // The last address handed to the browser.
  const std::wstring& Navigated() const { return m_strNavigated; }
  const CBrowserHost& Browser() const { return m_browser; }
  bool IsClearing() const { return m_animations.Clearing(); }
  bool TrialAnimating() const { return m_animations.TrialAnimating(); }
  bool Spinning() const { return m_animations.Spinning(); }
  bool Blinking() const { return m_vipBlink.On(); }
  // The blinking VIP button is drawn in this phase (always when not blinking).
  bool VipLit() const { return m_vipBlink.Lit(); }
  bool HeartbeatRunning() const;
  int TrialCellShown() const { return m_animations.TrialCell(); }
  bool ModalOpen() const { return m_bModalOpen; }
  int SpinnerCellShown() const { return m_animations.SpinnerCell(); }
  HWND ToolTip() const { return m_titleBar.ToolTip(); }
  // The pixel size of the image a title-bar item is drawn from (the whole
  // strip), and the title font's pixel height: both follow m_nDpi.
  SIZE ItemImageSize(GameItem item) const { return m_titleBar.ItemImageSize(item); }
  float TitleFontHeight() const { return m_titleBar.TitleFontHeight(); }
  // An animation worker's tick, run on the window's thread; tests show
  // frames through it too. A tick of a stopped worker does nothing.
  void OnFrame(WPARAM kind, long tick);

  // What a screen reader sees and Tab walks (GameWndItems.cpp): the
  // title-bar buttons left to right, then the game page (the last item).
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const { return m_items.FocusedItem(); }

 private:
  // The window's life, size and maximised state (VurerGame.cpp).
  int OnCreate();
  void Layout();
  void OnSize(UINT type, int cx, int cy);
  // Places the browser and the title bar for the current client size.
  void LayoutClient(int width, int height);
  void OnDpiChanged(int dpi, const RECT& suggested);
  // Asks the main window to end this window (WM_CLOSEGAME); it does, and
  // shows itself again.
  void AskToBeLeft();
  void ReleaseAll();
  void OnSysCommand(WPARAM command, LPARAM lParam, LRESULT result);
  LRESULT OnNcLButtonDown(WPARAM hit, LPARAM lParam);
  void ToggleMaximised();
  bool Maximised() const;
  void OnPaint();

  // The title bar's items under the mouse and the keys, what pressing one
  // does, and the prompts they open (GameWndItems.cpp).
  void OnMouseMove(POINT point);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  bool AskLeaveGame();
  void OpenBossKeyDialog();
  // A title-bar item's action as its click runs it (kItemTrial included).
  void PressItem(int item);
  // The skinned items' side: an item pressed by key or screen reader, its
  // ring shown anew, the keyboard into the game page.
  void Press(int index) override;
  void RepaintRing(int from, int to) override;
  bool FocusChild(int index) override;

  // The animations and the cache clearing (GameAnimations.cpp has the timing).
  void OnTimer(UINT_PTR id);
  void StartClearing();

  // Customer service (GameWndService.cpp).
  bool ServiceReady() const;
  void OnShowVipMessages(WPARAM clicked);
  void OnVipMessage();
  void OnCloseVipMessages();
  void OnVipClick();
  // What an outcome of the service's worker asks of the window.
  void OnServiceUpdate(bool buttonAppeared, bool reportMissing);
  void StopServiceWorkers();
  void StopBlinking();

  ClientSession& m_session;
  CBrowserHost m_browser;  // the game page has no script bridge
  std::wstring m_strGameUrl;     // the game address F9 reloads: the one the page asked for last
  std::wstring m_strServerName;  // the server named in the title
  bool m_bTracking = false;
  bool m_bEnding = false;  // End ran: nothing more is asked of the owner
  bool m_bCreated = false;
  bool m_bModalOpen = false;  // the leave-game prompt or the boss-key dialog is open

  int m_nDpi = kBaseDpi;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bTrialShown = false;
  CVipmsgWnd* m_pVipWnd = nullptr;
  std::wstring m_strNavigated;
  std::wstring m_strOpenedUrl;  // the game address the window opened on

  GameTitleBar m_titleBar;
  GamePageWindows m_pages{*this, m_session};
  GameAnimations m_animations;

  // Customer-service state.
  // Plugin, link, keep-alive and heartbeat; made at the first "ShowIM".
  std::unique_ptr<CCustomerService> m_service;
  VipBlink m_vipBlink;

  // The keyboard focus, its ring and the accessible object.
  SkinnedItems m_items{m_hWnd, *this};
};
