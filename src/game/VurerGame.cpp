// The game window's life: creation, size and the maximised state, its
// window procedure and keys, and the release of everything at the end.
// The title bar's face, the animations and the page windows are member
// objects with files of their own (GameTitleBar, GameAnimations,
// GamePageWindows); the window's side of them, the game page's browser
// events and customer service have theirs (GameWndItems, GameWndFrames,
// GamePages, GameWndService).
#include "VurerGame.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <wrl/client.h>

#include <utility>

#include "AppMessages.h"
#include "ClientSession.h"
#include "CustomerService.h"
#include "JihuoWnd.h"
#include "PayWnd.h"
#include "WindowScale.h"
#include "skin_ids.h"

using Microsoft::WRL::ComPtr;

CLSID CVurerGame::s_browserClsid = CLSID_WebBrowser;

CVurerGame::CVurerGame(ClientSession& session, const GameOpening& opening)
    : m_session(session), m_strGameUrl(opening.gameUrl), m_strServerName(opening.serverName) {
  const std::wstring windowClass =
      RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  CreateEx(0, windowClass, L"",
           WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 0, 0,
           nullptr, nullptr);
}

CVurerGame::~CVurerGame() {
  m_bEnding = true;
  if (m_hWnd) DestroyWindow();  // WM_DESTROY releases everything
  // A window that failed at creation never saw WM_DESTROY.
  m_animations.Stop();
  StopServiceWorkers();
  m_browser.TearDown();
}

void CVurerGame::Layout() { m_titleBar.Layout(m_nWidth, m_bTrialShown, ServiceReady()); }

int CVurerGame::OnCreate() {
  // The game opens on the main window's monitor, at that monitor's DPI
  // unless the window would not fit there.
  HWND main = m_session.MainWindow();
  HWND anchor = main && IsWindow(main) ? main : m_hWnd;
  const GamePlacement placement = PlaceGameWindow(WindowDpi(anchor), MonitorRectOf(anchor), MonitorWorkAreaOf(anchor));
  m_nDpi = placement.dpi;
  m_titleBar.Load(m_nDpi);
  const SIZE size = SizeOfRect(placement.rect);
  m_nWidth = size.cx;
  m_nHeight = size.cy;
  m_bTrialShown = false;
  Layout();
  SetWindowPos(m_hWnd, nullptr, placement.rect.left, placement.rect.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(m_hWnd, L"ZanduSablor");

  const RECT browserRect{0, 0, m_nWidth, m_nHeight};
  if (!m_browser.Create(s_browserClsid, m_hWnd, browserRect, kGameBrowserId, this)) {
    return -1;  // creation fails: the window is destroyed and the main window stays where it is
  }
  m_strOpenedUrl = m_strGameUrl;
  NavigateGame(m_strOpenedUrl);
  ShowWindow(m_browser.Window(), SW_SHOW);

  m_titleBar.CreateToolTip(m_hWnd);

  m_bCreated = true;
  if (m_session.AccountBound()) return 0;
  m_bTrialShown = true;
  Layout();
  SetTimer(m_hWnd, kTrialTimerId, kTrialFrameMs, nullptr);
  return 0;
}

void CVurerGame::OnSize(UINT type, int cx, int cy) {
  int height = cy;
  if (type == SIZE_MAXIMIZED) {
    const RECT work = MonitorWorkAreaOf(m_hWnd);
    height = work.bottom - work.top;
    SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  LayoutClient(cx, height);
}

void CVurerGame::LayoutClient(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  if (m_browser.Window()) {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const RECT r = GameBrowserRect(client.right - client.left, height, m_nDpi);
    m_browser.Place(RECT{client.left + r.left, client.top + r.top, client.left + r.right, client.top + r.bottom},
                    false);
  }
  m_bTrialShown = !m_session.AccountBound();
  Layout();
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVurerGame::OnDpiChanged(int dpi, const RECT& suggested) {
  if (dpi <= 0) return;
  // A maximised window keeps filling the work area of the monitor it is on
  // now; otherwise the system's suggestion keeps it where the player put it,
  // unless it would outgrow that monitor.
  const RECT work = MonitorWorkAreaAt(
      POINT{(suggested.left + suggested.right) / 2, (suggested.top + suggested.bottom) / 2});
  GamePlacement placement{dpi, work};
  if (!(Maximised() || IsZoomed(m_hWnd))) placement = PlaceOnDpiChange(dpi, suggested, work);
  m_nDpi = placement.dpi;
  m_titleBar.Load(m_nDpi);
  const RECT& target = placement.rect;
  SetWindowPos(m_hWnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Laid out again even when the size stayed (no WM_SIZE then): the title
  // bar's images have a new size.
  RECT client{};
  GetClientRect(m_hWnd, &client);
  LayoutClient(client.right - client.left, client.bottom - client.top);
  m_browser.ZoomForDpi(m_nDpi);
  m_pages.PlaceOverGame();
}

void CVurerGame::TakeOpening(const GameOpening& opening) {
  m_strGameUrl = opening.gameUrl;
  m_strServerName = opening.serverName;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);  // the title names the server
}

bool CVurerGame::Maximised() const { return m_session.MaximizeGame(); }

void CVurerGame::ToggleMaximised() {
  if (Maximised()) {
    m_session.SetMaximizeGame(false);
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    InvalidateRect(m_hWnd, nullptr, FALSE);
  } else {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
  m_pages.PlaceOverGame();
}

void CVurerGame::OnSysCommand(WPARAM command, LPARAM, LRESULT) {
  if ((command & 0xFFF0) != SC_MAXIMIZE) return;
  m_session.SetMaximizeGame(true);
  const RECT work = MonitorWorkAreaOf(m_hWnd);
  SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(m_hWnd);
}

LRESULT CVurerGame::OnNcLButtonDown(WPARAM hit, LPARAM lParam) {
  if (Maximised()) return 0;  // a maximised window is neither moved nor sized
  if (const UINT command = SysCommandForHit(static_cast<LRESULT>(hit))) {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, command, lParam);
    return 0;
  }
  return DefWindowProc(WM_NCLBUTTONDOWN, hit, lParam);
}

void CVurerGame::End() {
  m_bEnding = true;
  DestroyAndDelete();
}

void CVurerGame::AskToBeLeft() {
  if (!m_bEnding) PostMessageW(m_session.MainWindow(), WM_CLOSEGAME, 0, 0);
}

void CVurerGame::ReleaseAll() {
  // Workers first: nothing they are posting for may go before they have ended.
  KillTimer(m_hWnd, kTrialTimerId);
  m_animations.Stop();
  StopServiceWorkers();
  m_pages.CloseAll();
  m_titleBar.Release();
  m_browser.TearDown();
}

LRESULT CVurerGame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; m_items.OnMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CREATE:
      if (DefWindowProc(message, wParam, lParam) == -1) return -1;
      return OnCreate();
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      break;
    case WM_MOUSELEAVE:
      m_bTracking = false;
      m_titleBar.ShowBossTip(false, {});
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      break;
    case WM_LBUTTONDBLCLK: {
      const POINT point = PointFromLParam(lParam);
      if (PtInRect(&m_titleBar.Rects().caption, point)) ToggleMaximised();
      break;
    }
    case WM_SYSCOMMAND: {
      const LRESULT result = DefWindowProc(message, wParam, lParam);
      OnSysCommand(wParam, lParam, result);
      return result;
    }
    case WM_NCHITTEST: {
      POINT point = PointFromLParam(lParam);
      ScreenToClient(m_hWnd, &point);
      RECT client{};
      GetClientRect(m_hWnd, &client);
      const LRESULT hit = GameHitTest(point, client, m_nDpi);
      if (hit != HTNOWHERE) return hit;
      break;
    }
    case WM_SETCURSOR:
      // The game page keeps its own cursors; the frame and title bar get ours.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd && LOWORD(lParam) == HTCLIENT) break;
      SetCursor(LoadCursorW(nullptr, CursorForHit(LOWORD(lParam))));
      return TRUE;
    case WM_NCLBUTTONDOWN:
      return OnNcLButtonDown(wParam, lParam);
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE least = GameMinTrackSize(m_nDpi);
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(DpiOfDpiChanged(wParam), SuggestedRectFor(m_hWnd, lParam));  // no rectangle: stays put
      return 0;
    case WM_WINDOWPOSCHANGED: {
      m_animations.OnPositionChanged(reinterpret_cast<const WINDOWPOS*>(lParam)->flags);
      break;
    }
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_CLOSEJIHUO:
      m_pages.CloseActivation();
      return 0;
    case WM_CLOSEPAY:
      m_pages.ClosePay();
      return 0;
    case WM_SHOWVIPMSG:
      OnShowVipMessages(wParam);
      return 0;
    case WM_VIPMESSAGE:
      OnVipMessage();
      return 0;
    case WM_CLOSEVIPMSG:
      OnCloseVipMessages();
      return 0;
    case WM_CLOSE:
      // Alt+F4, the system menu or another program: the main window ends
      // the game as the leave button's OK does (without its prompt).
      AskToBeLeft();
      return 0;
    case WM_DESTROY:
      ReleaseAll();
      break;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

void CVurerGame::PostNcDestroy() {
  if (m_bCreated) AskToBeLeft();
}

BOOL CVurerGame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_MINIMIZE) {
    ShowWindow(m_hWnd, SW_MINIMIZE);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;  // the game page never sees Escape
  // F6 in the game page takes the keyboard to the title bar; Tab there is
  // the game's (it cycles targets with it) and goes on to the page untouched.
  if (m_items.OnChildKey(*msg)) return TRUE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F9) {
    if (m_browser.WebBrowser()) ReloadGame(m_strGameUrl);
    return FALSE;
  }
  if (msg->message == WM_MOUSEMOVE && m_titleBar.ToolTip()) {
    SendMessageW(m_titleBar.ToolTip(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return FALSE;
  }
  if ((msg->wParam == 'C' || msg->wParam == 'X') && (GetKeyState(VK_CONTROL) & 0x8000)) {
    // Copy and cut inside the game page, and nowhere else.
    m_browser.ForwardKey(msg);
    return TRUE;
  }
  return FALSE;
}
