#include "MainWnd.h"

#include <objbase.h>
#include <gdiplus.h>

#include <utility>

#include "AppMessages.h"
#include "BossKey.h"
#include "CacheCleaner.h"
#include "FileNames.h"
#include "GameWindowSeam.h"
#include "InstallLayout.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "ModulePath.h"
#include "PluginUnpackWorker.h"
#include "WebDlg.h"
#include "Settings.h"
#include "CrashUpload.h"
#include "StartTimes.h"
#include "Updater.h"
#include "resource.h"
#include "skin_ids.h"

CMainWnd::CMainWnd(ClientSession& session, int startMode, Updater* updater)
    : m_session(session), m_bPageCreated(startMode == 1 ? 0 : 1), m_updater(updater) {
  m_session.SetPageRect(MainPageRect(kBaseDpi));
  const std::wstring windowClass =
      RegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  CreateEx(0, windowClass, L"ZideZer",
           WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 0, 0,
           nullptr, nullptr);
}

CMainWnd::~CMainWnd() {
  // A window still there goes with the base object, without a WM_NCDESTROY
  // of ours: the session must not name it.
  if (m_session.MainWindow() == m_hWnd) m_session.SetMainWindow(nullptr);
}

int CMainWnd::OnCreate() {
  MarkStart(StartTimeMark::kWindowMade);
  // Everything the face does not need comes after the first frame, with
  // this message. Posted first: another client finds this window only by
  // the mark set below, so whatever it posts here comes after.
  PostMessageW(m_hWnd, WM_AFTERFIRSTFRAME, 0, 0);
  m_strExePath = ModuleFileName();
  m_strExeDir = FolderOf(m_strExePath);

  // The window opens on the primary monitor, at that monitor's scale
  // unless the face would not fit its work area there.
  const MainPlacement placement =
      PlaceMainWindow(WindowDpi(m_hWnd), MonitorRectOf(m_hWnd), MonitorWorkAreaOf(m_hWnd));
  if (!LoadSkin(placement.dpi)) return -1;  // the face is the window: without it there is nothing to show
  MarkStart(StartTimeMark::kFaceLoaded);
  LayoutButtons();
  const RECT& place = placement.rect;
  SetWindowPos(m_hWnd, nullptr, place.left, place.top, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  m_session.SetMainWindow(m_hWnd);
  SetWindowTextW(m_hWnd, L"ZanduSablor");
  SetPropW(m_hWnd, kMainWindowMark, reinterpret_cast<HANDLE>(1));  // a second start of this install looks for it
  Redraw();
  MarkStart(StartTimeMark::kFaceComposed);

  m_strIniPath = InstallLayout(m_strExeDir).Settings();
  SetTimer(m_hWnd, kFirstRunTimerId, kFirstRunDelayMs, nullptr);
  return 0;
}

void CMainWnd::ReadSettings() {
  const ClientSettings settings = LoadSettings(m_strIniPath);
  m_session.SetBossKey(settings.hotKey, settings.hotName);
  m_nCloseType = settings.closeType;
  m_nAutoStart = settings.autoStart;
  m_savedSettings = settings;
  m_session.SetAccount(settings.uid, settings.suid);
  m_bSettingsRead = true;
}

bool CMainWnd::LoadSkin(int dpi) {
  SkinImage face;
  if (!LoadPngResource(IDP_MAIN_FACE, face, dpi)) return false;
  MarkStart(StartTimeMark::kFaceDecoded);
  m_layered.Reset();  // the composed frame has the old size
  m_imgBack = std::move(face);
  const std::pair<UINT, SkinImage*> buttons[] = {
      {IDP_MAIN_CLOSE, &m_imgClose},  {IDP_MAIN_MINIMIZE, &m_imgMin},      {IDP_LINK_HOME, &m_imgHome},
      {IDP_LINK_PAY, &m_imgPay},      {IDP_LINK_SERVICE, &m_imgService}, {IDP_LINK_FORUM, &m_imgForum},
  };
  for (const auto& [id, image] : buttons) {
    // A button whose art is missing is not drawn rather than drawn at the old scale.
    if (!LoadPngResource(id, *image, dpi)) image->Reset();
  }
  m_nDpi = dpi;
  const SIZE size = MainWindowSize(dpi);
  m_nWidth = size.cx;
  m_nHeight = size.cy;
  return true;
}

void CMainWnd::ReleaseSkin() {
  m_layered.Reset();
  for (SkinImage* image : {&m_imgBack, &m_imgClose, &m_imgMin, &m_imgHome, &m_imgPay, &m_imgService, &m_imgForum}) {
    image->Reset();
  }
}

void CMainWnd::LayoutButtons() {
  const MainButtonRects rects = MainButtonLayout(m_nDpi);
  const SkinImage* images[kMainButtons] = {&m_imgClose, &m_imgMin,   &m_imgHome, &m_imgPay,
                                           &m_imgService, &m_imgForum, nullptr};
  for (int i = 0; i < kMainButtons; ++i) m_buttons[i] = SkinButton{rects[i], 0, images[i], Strip::Vertical, 0};
  m_session.SetPageRect(MainPageRect(m_nDpi));
}

void CMainWnd::OnDpiChanged(int dpi, const RECT* suggested) {
  RECT target{};
  if (suggested) {
    target = *suggested;
  } else {
    GetWindowRect(m_hWnd, &target);
  }
  // Fitted again to the work area of the monitor the window goes to.
  const RECT work = MonitorWorkAreaAt(POINT{(target.left + target.right) / 2, (target.top + target.bottom) / 2});
  if (!LoadSkin(MainLayoutDpi(dpi, SizeOfRect(work)))) return;  // keeps the old face, scale and place
  LayoutButtons();
  const RECT place = PlaceAfterDpiChange(target, SIZE{m_nWidth, m_nHeight}, work);
  SetWindowPos(m_hWnd, nullptr, place.left, place.top, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  Redraw();
  PlacePage();  // a change of size alone sends no WM_MOVE
}

void CMainWnd::Redraw() {
  ++m_nRedraws;
  // The spare button has no image; the others are drawn over the face.
  const std::optional<RECT> ring = m_items.RingRect();
  UpdateLayeredSkin(m_hWnd, m_layered, m_imgBack, std::span<const SkinButton>(m_buttons.data(), kBtnSpare),
                    ring ? &*ring : nullptr, m_nDpi);
}

void CMainWnd::OnMouseMove(POINT point) {
  const HoverResult hover = TrackHover(m_buttons, point, HoverRule::ClearOthers);
  if (hover.hit == kBtnClose || hover.hit == kBtnMinimise) SetLinkCursor();
  if (!hover.changed) return;
  Redraw();
  m_items.RaiseLightChanges();
}

void CMainWnd::OnLButtonDown(POINT point) {
  if (HitTest(m_buttons, point) < 0) BeginWindowDrag(m_hWnd);
}

void CMainWnd::OnLButtonUp(POINT point) {
  const int hit = HitTest(std::span<const SkinButton>(m_buttons.data(), kBtnSpare), point);
  if (hit < 0 || m_buttons[hit].state != 1) return;
  PressButton(hit);
}

void CMainWnd::CreatePage() {
  m_pWebDlg = CWebDlg::CreatePage(this, m_session, *this);
  if (!m_pWebDlg) return;
  SetFocus(m_pWebDlg->m_hWnd);
  // Placed now in both starts: a visible start has already centred the
  // window, so no later move would place it before it is first shown.
  PlacePage();
  ShowWindow(m_pWebDlg->m_hWnd, SW_HIDE);
}

void CMainWnd::OnAfterFirstFrame() {
  // The settings (several reads of the file, each opening it) and the boss
  // key come first: the page area's address carries the account, and every
  // message after this one may act on the choices.
  if (!m_bSettingsRead) {
    ReadSettings();
    RegisterBossKey();
  }
  // The icon too: the face never shows it, and handing it to the window
  // costs a few milliseconds; the taskbar hears of the change and redraws
  // its button. The tray icon below uses it.
  if (!m_hIcon) {
    m_hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON, 0, 0,
                                            LR_DEFAULTSIZE | LR_SHARED));  // shared: never destroyed
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  }
  if (!m_bUnpackStarted) EnableDebugPrivilege();  // once, for clearing the cache; the face never needs it
  if (!m_bUnpackStarted) {
    m_bUnpackStarted = true;
    if (!UnpackPluginInBackground(m_strExeDir, m_hWnd, [this] { OnPluginUnpacked(); })) m_bPluginUnpacked = true;
  }
  if (!m_bTrayIcon) TrayIcon(NIM_ADD);
  // A hidden start makes its page area when first shown.
  if (m_bPageCreated && !m_pWebDlg) {
    CreatePage();
    if (m_pWebDlg && IsWindowVisible(m_hWnd) && !m_pWebDlg->WaitsFirstPage()) ShowWindow(m_pWebDlg->m_hWnd, SW_SHOW);
  }
  StartUpdateChecks();
  StartCrashReport();
}

void CMainWnd::StartUpdateChecks() {
  if (m_updater && m_updater->StartChecks()) SetTimer(m_hWnd, kUpdateTimerId, kUpdateIntervalMs, nullptr);
}

void CMainWnd::OnPluginUnpacked() {
  m_bPluginUnpacked = true;
  if (!m_bShowImWaiting) return;
  m_bShowImWaiting = false;
  StartCustomerService(std::exchange(m_strImParam, std::wstring()));
}

void CMainWnd::PlacePage() {
  if (m_pWebDlg) m_pWebDlg->PlaceOver(m_hWnd, PageRect(), m_nDpi);
}

void CMainWnd::OnShowWindow(bool shown) {
  if (!m_bPageCreated) {
    m_bPageCreated = 1;
    // At the first frame the page area waits for the step after it: its
    // address needs the settings, its browser OLE.
    if (m_bSettingsRead) {
      CreatePage();
      PlacePage();
    }
  }
  if (m_pWebDlg) ShowWindow(m_pWebDlg->m_hWnd, shown && !m_pWebDlg->WaitsFirstPage() ? SW_SHOW : SW_HIDE);
}

void CMainWnd::KeepPageAbove(const WINDOWPOS& pos) {
  // The page area is shown while the main window is still hidden (at
  // WM_SHOWWINDOW); when the main window then comes up, Wine stacks it over
  // its owned page area, which was left hidden behind the skin after every
  // return from the game. Raising the page area whenever the main window is
  // shown or restacked keeps it in front.
  if (!(pos.flags & SWP_SHOWWINDOW) && (pos.flags & SWP_NOZORDER)) return;
  if (!m_pWebDlg || !IsWindowVisible(m_pWebDlg->m_hWnd)) return;
  SetWindowPos(m_pWebDlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CMainWnd::OnTimer(UINT_PTR id) {
  if (id == kBossKeyRetryTimerId) {
    if (!m_bBossKey) RegisterBossKey();
    return;
  }
  if (id == kUpdateTimerId) {
    if (m_updater) m_updater->CheckAgain();
    return;
  }
  if (id != kFirstRunTimerId) return;
  KillTimer(m_hWnd, id);
  if (IsFirstRunDateMissing(m_strIniPath)) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WriteFirstRunDate(m_strIniPath, now);
  }
}

LRESULT CMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; OnAccessMessage(message, wParam, lParam, result)) return result;
  if (message == BossKeyMessage() && message != 0) return OnBossKeyCall(wParam, lParam);
  switch (message) {
    case WM_CREATE:
      if (DefWindowProc(message, wParam, lParam) == -1) return -1;
      return OnCreate();
    case WM_PAINT:
      ValidateRect(m_hWnd, nullptr);  // the face is pushed by Redraw, never painted
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      break;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_MOVE:
      PlacePage();
      break;
    case WM_DPICHANGED:
      OnDpiChanged(DpiOfDpiChanged(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wParam != 0);
      break;
    case WM_WINDOWPOSCHANGED:
      KeepPageAbove(*reinterpret_cast<const WINDOWPOS*>(lParam));
      break;
    case WM_HOTKEY:
      if (wParam == kBossHotKeyId) OnBossKeyPressed();
      break;
    case WM_TRAYNOTIFY:
      OnTrayNotify(static_cast<UINT>(lParam));
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSEGAME:
      OnCloseGame();
      break;
    case WM_BOSSKEYCHOSEN:
      OnBossKeyChosen();
      return 0;
    case WM_SHOWCLIENT:
      ShowCurrent();
      return 0;
    case WM_AFTERFIRSTFRAME:
      OnAfterFirstFrame();
      return 0;
    case WM_DESTROY:
      KillTimer(m_hWnd, kUpdateTimerId);
      if (m_updater) m_updater->StopChecks();  // cancels a check under way and joins the worker
      m_crashUpload.reset();  // the same for a crash report being sent
      KillTimer(m_hWnd, kFirstRunTimerId);
      KillTimer(m_hWnd, kBossKeyRetryTimerId);
      RemovePropW(m_hWnd, kMainWindowMark);
      break;
    case WM_NCDESTROY:
      // Nobody may reach a window that is gone.
      if (m_session.MainWindow() == m_hWnd) m_session.SetMainWindow(nullptr);
      break;
    default:
      if (message == TaskbarCreatedMessage() && message != 0) {
        OnTaskbarCreated();
        return 0;
      }
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}
