#include "VurerGame.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <mshtml.h>
#include <psapi.h>
#include <shellapi.h>
#include <wrl/client.h>

#include "AppMessages.h"
#include "BossKeyDialog.h"
#include "CacheCleaner.h"
#include "CustomerService.h"
#include "Deployment.h"
#include "JihuoWnd.h"
#include "ClientSession.h"
#include "ExitPrompt.h"
#include "PayWnd.h"
#include "SkinPaint.h"
#include "SystemBrowser.h"
#include "WebOrigin.h"
#include "WebCtrlInterFace.h"
#include "skin_ids.h"

using Microsoft::WRL::ComPtr;

CVurerGame* g_pGameWnd = nullptr;

namespace {
constexpr Gdiplus::ARGB kTitleColour = 0xFFE4D10D;
constexpr wchar_t kLeaveGameQuestion[] = L"\u786E\u5B9A\u8981\u9000\u51FA\u5F53\u524D\u6B63\u5728\u73A9\u7684\u6E38\u620F\u5417\uFF1F";  // 确定要退出当前正在玩的游戏吗？
constexpr wchar_t kExitCaption[] = L"\u9000\u51FA\u63D0\u793A";  // 退出提示
constexpr wchar_t kPageTag[] = L"albt";

void ClearCacheAndReport() {
  ClearCache();
  MessageBoxW(nullptr, L"\u6E05\u9664\u7F13\u5B58\u6210\u529F", L"\u6E05\u9664\u63D0\u793A", MB_OK);  // 清除缓存成功 / 清除提示
}

// What the clearing worker owns: the job and the flag it shares with the
// window (and nothing of the window itself, which may be gone by the end).
struct ClearingRun {
  CVurerGame::ClearJob job;
  std::shared_ptr<std::atomic<bool>> clearing;
  HWND window;
};

DWORD WINAPI ClearingThread(LPVOID param) {
  std::unique_ptr<ClearingRun> run(static_cast<ClearingRun*>(param));
  try {
    if (run->job) run->job();
  } catch (...) {
  }
  run->clearing->store(false);
  PostMessageW(run->window, WM_GAMECLEARED, 0, 0);  // fails harmlessly once the window is gone
  return 0;
}

SIZE SizeOf(const SkinImage& image) { return SIZE{image.Width(), image.Height()}; }

BSTR ToBstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

ClientSession* Main() { return Session(); }
}  // namespace

CVurerGame::ClearJob CVurerGame::s_clearJob = &ClearCacheAndReport;
CLSID CVurerGame::s_browserClsid = CLSID_WebBrowser;

CVurerGame::CVurerGame() {
  m_pSite = new CWebCtrlInterFace;
  m_pSite->AddRef();
  m_hVisible = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::wstring windowClass =
      RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  CreateEx(0, windowClass, L"",
           WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 0, 0,
           nullptr, nullptr);
}

CVurerGame::~CVurerGame() {
  if (m_hWnd) {
    m_bClosingByOwner = true;
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
  // A window that failed at creation never saw WM_CLOSE.
  m_trialWorker.Stop();
  m_spinnerWorker.Stop();
  StopServiceWorkers();
  ReleaseBrowser();
  if (m_hVisible) CloseHandle(m_hVisible);
  if (g_pGameWnd == this) g_pGameWnd = nullptr;
}

void CVurerGame::LoadSkin() {
  LoadPngResource(IDP_GAME_FRAME, m_imgFrame);
  LoadPngResource(IDP_GAME_LOGO, m_imgLogo);
  LoadPngResource(IDP_GAME_SERVER_SELECT, m_imgServer);
  LoadPngResource(IDP_GAME_CLOSE, m_imgClose);
  LoadPngResource(IDP_GAME_MINIMIZE, m_imgMin);
  LoadPngResource(IDP_GAME_CLEAR_CACHE, m_imgClear);
  LoadPngResource(IDP_GAME_CLEARING, m_imgClearing);
  LoadPngResource(IDP_GAME_BOSS_KEY, m_imgBoss);
  LoadPngResource(IDP_GAME_MAXIMIZE, m_imgMax);
  LoadPngResource(IDP_GAME_RESTORE, m_imgRestore);
  LoadPngResource(IDP_GAME_SPINNER, m_imgSpinner);
  LoadPngResource(IDP_GAME_TRIAL, m_imgTrial);
  LoadPngResource(IDP_VIP_HOVER, m_imgVipHover);
  LoadPngResource(IDP_VIP_NORMAL, m_imgVip);
  LoadPngResource(IDP_GAME_PAY, m_imgPay);
}

void CVurerGame::Layout() {
  GameSkinSizes sizes;
  sizes.pay = SizeOf(m_imgPay);
  sizes.server = SizeOf(m_imgServer);
  sizes.clear = SizeOf(m_imgClear);
  sizes.boss = SizeOf(m_imgBoss);
  sizes.minimise = SizeOf(m_imgMin);
  sizes.maximise = SizeOf(m_imgMax);
  sizes.close = SizeOf(m_imgClose);
  m_rects = LayoutTitleBar(m_nWidth, sizes, m_bTrialShown, ServiceReady());
  const RECT* rects[kGameItems] = {&m_rects.server, &m_rects.clear,    &m_rects.boss,  &m_rects.minimise,
                                   &m_rects.maximise, &m_rects.close, &m_rects.vip, &m_rects.pay};
  for (int i = 0; i < kGameItems; ++i) m_buttons[i].rect = *rects[i];
}

int CVurerGame::OnCreate() {
  LoadSkin();
  const SIZE size = GameWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  m_nWidth = size.cx;
  m_nHeight = size.cy;
  m_bTrialShown = false;
  Layout();
  const POINT at = GameWindowOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), size);
  SetWindowPos(m_hWnd, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(m_hWnd, L"ZanduSablor");

  const RECT browserRect{0, 0, m_nWidth, m_nHeight};
  if (!m_browser.CreateControl(s_browserClsid, L"", WS_CHILD | WS_VISIBLE, browserRect, m_hWnd, kGameBrowserId)) {
    return -1;  // creation fails: the window is destroyed and the main window stays where it is
  }
  ConnectBrowserEvents(m_browser, this, kGameBrowserId);
  AttachHostSite(m_browser, m_pSite);
  ComPtr<IUnknown> control = m_browser.GetControlUnknown();
  if (!control || FAILED(control->QueryInterface(IID_PPV_ARGS(&m_pBrowser))) || !m_pBrowser) {
    m_pBrowser = nullptr;
    ReleaseBrowser();
    return -1;
  }
  g_pGameWnd = this;
  NavigateGame(Main() ? Main()->m_strGameUrl : std::wstring());
  ShowWindow(m_browser.GetSafeHwnd(), SW_SHOW);
  m_pBrowser->put_Silent(VARIANT_TRUE);

  m_fonts = CreateSkinFonts(kFallbackFontFamily, kPreferredFontFamily, {13});
  CreateToolTip();

  m_bCreated = true;
  if (Main() && Main()->m_bBound) return 0;
  m_bTrialShown = true;
  Layout();
  SetTimer(m_hWnd, kTrialTimerId, kTrialFrameMs, nullptr);
  return 0;
}

void CVurerGame::CreateToolTip() {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  m_hToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!m_hToolTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = 0;
  tool.hwnd = m_hWnd;
  tool.uId = 0;
  tool.rect = RECT{0, 0, 10000, 10000};
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CVurerGame::ShowBossTip(bool show) {
  if (!m_hToolTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.hwnd = m_hWnd;
  tool.uId = 0;
  std::wstring text = show && Main() ? Main()->m_strHotName : std::wstring();
  tool.lpszText = text.data();
  SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(m_hToolTip, show ? TTM_POPUP : TTM_POP, 0, 0);
  m_bTipShown = show;
}

void CVurerGame::NavigateGame(const std::wstring& url) {
  m_strNavigated = url;
  if (!m_pBrowser) return;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = ToBstr(url);
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 0;
  VARIANT empty;
  VariantInit(&empty);
  if (target.bstrVal) m_pBrowser->Navigate2(&target, &flags, &empty, &empty, &empty);
  VariantClear(&target);
}

void CVurerGame::OnSize(UINT type, int cx, int cy) {
  int height = cy;
  if (type == SIZE_MAXIMIZED) {
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
      height = work.bottom - work.top;
      SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  m_nWidth = cx;
  m_nHeight = height;
  if (m_browser.GetSafeHwnd()) {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    MoveWindow(m_browser.GetSafeHwnd(), client.left + 2, client.top + kGameTitleBarHeight,
               client.right - client.left - 4, height - (kGameTitleBarHeight + 2), FALSE);
  }
  m_bTrialShown = !(Main() && Main()->m_bBound);
  Layout();
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVurerGame::OnPaint() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int w = client.right;
  const int h = client.bottom;
  const bool maximised = Maximised();
  // Only what needs it is composed: a trial or spinner frame redraws a few
  // hundred pixels, not the window. Composing the whole window for each
  // frame took longer than a frame lasts, so the window was always due for
  // painting and the page windows over it were never painted.
  PaintBufferedUpdate(m_hWnd, kTextHintDefault, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Bitmap* background = Background(w, h)) {
      g.DrawImage(background, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    }
    if (Gdiplus::Image* logo = m_imgLogo.Get()) g.DrawImage(logo, 10, 5, 48, 29);
    auto half = [&](const SkinImage& image, const SkinButton& b) {
      DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Vertical);
    };
    auto third = [&](const SkinImage& image, const SkinButton& b) {
      DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Horizontal);
    };
    half(m_imgServer, Button(kItemServer));
    half(m_imgPay, Button(kItemPay));
    half(m_imgBoss, Button(kItemBoss));
    third(m_imgMin, Button(kItemMinimise));
    const SkinButton& vip = Button(kItemVip);
    const bool vipLit = VipLit();
    if (vipLit && !Empty(vip.rect)) {
      const SkinImage& face = (!m_bBlinking && vip.state) ? m_imgVipHover : m_imgVip;
      if (face) {
        g.DrawImage(face.Get(), Gdiplus::Rect(vip.rect.left, vip.rect.top, vip.rect.right - vip.rect.left,
                                              vip.rect.bottom - vip.rect.top),
                    0, 0, 75, 22, Gdiplus::UnitPixel);
      }
    }
    half(IsClearing() ? m_imgClearing : m_imgClear, Button(kItemClear));
    third(maximised ? m_imgRestore : m_imgMax, Button(kItemMaximise));
    third(m_imgClose, Button(kItemClose));
    // The animated parts, at the cell their worker's last tick chose.
    if (m_bTrialShown && m_imgTrial && m_nTrialCell >= 0 && !Empty(m_rects.trial)) {
      const int cell = TrialImageCell(m_nTrialCell);
      g.DrawImage(m_imgTrial.Get(), Gdiplus::Rect(m_rects.trial.left, m_rects.trial.top, 136, 22), 0, 22 * cell,
                  136, 22, Gdiplus::UnitPixel);
    }
    if (IsClearing() && m_imgSpinner && m_nSpinnerCell >= 0) {
      const RECT& clear = Button(kItemClear).rect;
      g.DrawImage(m_imgSpinner.Get(), Gdiplus::Rect(clear.left + 4, clear.top + 4, 16, 16), 16 * m_nSpinnerCell, 0,
                  16, 16, Gdiplus::UnitPixel);
    }
    const std::wstring title = GameTitleText(Main() ? Main()->m_strServerName : std::wstring());
    if (!title.empty() && !m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush brush{Gdiplus::Color(kTitleColour)};
      g.DrawString(title.c_str(), -1, m_fonts.fonts[0].get(), Gdiplus::PointF(100.0f, 13.0f), &brush);
    }
  });
}

Gdiplus::Bitmap* CVurerGame::Background(int w, int h) {
  Gdiplus::Image* frame = m_imgFrame.Get();
  if (!frame || w <= 0 || h <= 0) return nullptr;
  if (m_background && static_cast<int>(m_background->GetWidth()) == w &&
      static_cast<int>(m_background->GetHeight()) == h) {
    return m_background.get();
  }
  auto background = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
  if (background->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    // The caption band and the rest are stretched separately, so that the
    // title bar keeps its proportions.
    Gdiplus::Graphics g(background.get());
    const int ih = m_imgFrame.Height();
    const int iw = m_imgFrame.Width();
    g.DrawImage(frame, Gdiplus::Rect(0, 0, w, kGameCaptionHeight), 0, 0, iw, kGameCaptionHeight, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(0, kGameCaptionHeight, w, h - kGameCaptionHeight), 0, kGameCaptionHeight, iw,
                ih - kGameCaptionHeight, Gdiplus::UnitPixel);
  }
  m_background = std::move(background);
  return m_background.get();
}

bool CVurerGame::Maximised() const { return Main() && Main()->m_bMaximizeGame; }

void CVurerGame::OnMouseMove(POINT point) {
  int found = kItemNone;
  for (int item = kItemServer; item <= kItemClose; ++item) {
    if (PtInRect(&m_buttons[item - 1].rect, point)) {
      found = item;
      break;
    }
  }
  if (!found && ServiceReady() && !m_bBlinking && PtInRect(&Button(kItemVip).rect, point)) found = kItemVip;
  const bool onTrial = m_bTrialShown && PtInRect(&m_rects.trial, point);
  if (!found && !onTrial && PtInRect(&Button(kItemPay).rect, point)) found = kItemPay;

  if (found) {
    SkinButton& b = m_buttons[found - 1];
    if (b.state == 0) {
      b.state = 1;
      m_nHover = found;
      RefreshHover();
    }
  } else {
    m_nHover = kItemNone;
    RefreshHover();
  }
  if (found == kItemBoss) {
    if (!m_bTipShown) ShowBossTip(true);
  } else if (found == kItemServer || found == kItemClear || found == kItemMaximise || found == kItemClose) {
    ShowBossTip(false);
  }
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
    m_bTracking = TrackMouseEvent(&track) != 0;
  }
}

void CVurerGame::RefreshHover() {
  for (int item = 1; item <= kGameItems; ++item) {
    if (item == m_nHover) continue;
    if (item == kItemVip && m_bBlinking) continue;
    m_buttons[item - 1].state = 0;
  }
  for (GameItem item : {kItemServer, kItemBoss, kItemMinimise, kItemMaximise, kItemClose, kItemVip, kItemPay}) {
    InvalidateRect(m_hWnd, &Button(item).rect, FALSE);
  }
  InvalidateClearButton();
}

void CVurerGame::InvalidateClearButton() {
  const RECT& r = Button(kItemClear).rect;
  if (!IsClearing()) {
    InvalidateRect(m_hWnd, &r, FALSE);
    return;
  }
  // Around the spinner only, so that it does not flicker.
  const RECT parts[] = {{r.left + 22, r.top, r.right, r.bottom},
                        {r.left, r.top, r.left + 5, r.bottom},
                        {r.left, r.top, r.left + 22, r.top + 2},
                        {r.left, r.bottom - 2, r.left + 22, r.bottom}};
  for (const RECT& part : parts) InvalidateRect(m_hWnd, &part, FALSE);
}

void CVurerGame::OnLButtonDown(POINT point) {
  for (GameItem item : {kItemMinimise, kItemMaximise, kItemClose}) {
    SkinButton& b = Button(item);
    if (PtInRect(&b.rect, point)) {
      if (b.state == 1) {
        b.state = 2;
        InvalidateRect(m_hWnd, &b.rect, FALSE);
      }
      return;
    }
  }
  if (m_bTrialShown && PtInRect(&m_rects.trial, point)) return;
  if (ServiceReady() && PtInRect(&Button(kItemVip).rect, point)) {
    OnVipClick();
    return;
  }
  if (PtInRect(&m_rects.caption, point) && !Maximised()) BeginWindowDrag(m_hWnd);
}

bool CVurerGame::AskLeaveGame() {
  if (m_bModalOpen) return false;  // one prompt at a time
  m_bModalOpen = true;
  // Owned by this window: it hides and goes with it, and the title bar
  // cannot be clicked meanwhile.
  const int answer = MessageBoxW(m_hWnd, kLeaveGameQuestion, kExitCaption, MB_OKCANCEL | MB_ICONQUESTION);
  m_bModalOpen = false;
  // A window closed meanwhile (its prompt went with it) asks for nothing more.
  if (answer != IDOK || !m_hWnd) return false;
  PostMessageW(MainWindowHandle(), WM_CLOSEGAME, 0, 0);
  return true;
}

void CVurerGame::OpenBossKeyDialog() {
  if (m_bModalOpen) return;
  m_bModalOpen = true;
  BossKeyTarget target;
  if (Main()) target = BossKeyTarget{Main()->MainWindow(), &Main()->m_dwHotKey, &Main()->m_strHotName};
  CBosskey dialog(this, target);
  dialog.DoModal();
  m_bModalOpen = false;
}

void CVurerGame::OnLButtonUp(POINT point) {
  auto take = [&](GameItem item, int required) {
    SkinButton& b = Button(item);
    if (!PtInRect(&b.rect, point) || b.state != required) return false;
    b.state = 0;
    InvalidateRect(m_hWnd, &b.rect, FALSE);
    return true;
  };
  if (take(kItemServer, 1)) {
    AskLeaveGame();
  } else if (m_bTrialShown && PtInRect(&m_rects.trial, point)) {
    OpenActivation();
  } else if (take(kItemClear, 1)) {
    StartClearing();
  } else if (take(kItemBoss, 1)) {
    OpenBossKeyDialog();
  } else if (take(kItemMinimise, 2)) {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (take(kItemMaximise, 2)) {
    ToggleMaximised();
  } else if (take(kItemClose, 2)) {
    AskLeaveGame();
  } else if (take(kItemPay, 1)) {
    OpenPay();
  }
}

void CVurerGame::ToggleMaximised() {
  if (Maximised()) {
    Main()->m_bMaximizeGame = 0;
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    InvalidateRect(m_hWnd, nullptr, FALSE);
  } else {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
  if (m_pPayWnd) m_pPayWnd->PlaceOverGame(m_hWnd);
}

void CVurerGame::OnSysCommand(WPARAM command, LPARAM, LRESULT) {
  if ((command & 0xFFF0) != SC_MAXIMIZE) return;
  if (Main()) Main()->m_bMaximizeGame = 1;
  RECT work{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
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

void CVurerGame::OpenActivation() {
  if (m_pJihuoWnd) return;
  m_pJihuoWnd = new CJihuoWnd(this, kPageTag);
  if (m_pJihuoWnd->GetSafeHwnd()) ShowWindow(m_pJihuoWnd->GetSafeHwnd(), SW_HIDE);
}

void CVurerGame::OpenPay() {
  if (m_pPayWnd) return;
  if (!Main() || Main()->m_strPayUrl.empty()) {
    const std::wstring site = std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe";
    ShellExecuteW(nullptr, L"open", site.c_str(), nullptr, nullptr, SW_SHOW);
    return;
  }
  m_pPayWnd = new CPayWnd(this, kPageTag);
  if (m_pPayWnd->GetSafeHwnd()) ShowWindow(m_pPayWnd->GetSafeHwnd(), SW_HIDE);
}

void CVurerGame::StartClearing() {
  if (IsClearing()) return;
  if (!m_clearing) m_clearing = std::make_shared<std::atomic<bool>>(false);
  m_clearing->store(true);
  auto* run = new ClearingRun{s_clearJob, m_clearing, m_hWnd};
  HANDLE thread = CreateThread(nullptr, 0, &ClearingThread, run, 0, nullptr);
  if (!thread) {
    delete run;
    m_clearing->store(false);
    return;
  }
  CloseHandle(thread);  // it shares nothing with the window but the flag
  InvalidateRect(m_hWnd, &Button(kItemClear).rect, FALSE);
  m_nSpinnerCell = 0;
  m_spinnerWorker.Start(m_hWnd, WM_GAMEFRAME, kSpinnerFrames, kSpinnerFrameMs);
}

void CVurerGame::OnTimer(UINT_PTR id) {
  if (id != kTrialTimerId) return;
  KillTimer(m_hWnd, kTrialTimerId);
  // The worker waits until the window is shown; the UI thread never waits.
  m_trialWorker.Start(m_hWnd, WM_GAMEFRAME, kTrialFrames, kTrialFrameMs, m_hVisible);
}

void CVurerGame::OnFrame(WPARAM kind, long tick) {
  switch (kind) {
    case kTrialFrames: {
      if (!m_trialWorker.Running()) return;
      m_trialWorker.TickTaken();
      const int previous = m_nTrialCell;
      m_nTrialCell = TrialCell(tick);
      // The last frame of a round has no picture of its own: the one before stays.
      const bool changed = previous < 0 || TrialImageCell(previous) != TrialImageCell(m_nTrialCell);
      if (m_bTrialShown && changed) InvalidateRect(m_hWnd, &m_rects.trial, FALSE);
      const bool roundEnds = m_nTrialCell == kTrialCellsPerRound - 1;
      if (roundEnds && Main() && Main()->m_bBound) {
        m_trialWorker.Stop();
        m_nTrialCell = -1;
        m_bTrialShown = false;
        Layout();
        const RECT strip{0, 0, m_nWidth, kGameCaptionHeight};
        InvalidateRect(m_hWnd, &strip, FALSE);
      }
      break;
    }
    case kSpinnerFrames: {
      if (!m_spinnerWorker.Running()) return;
      m_spinnerWorker.TickTaken();
      m_nSpinnerCell = SpinnerCell(tick);
      const RECT& clear = Button(kItemClear).rect;
      const RECT spinner{clear.left + 4, clear.top + 4, clear.left + 20, clear.top + 20};
      InvalidateRect(m_hWnd, &spinner, FALSE);
      if (SpinnerRoundEnds(tick) && !IsClearing()) {
        m_spinnerWorker.Stop();
        m_nSpinnerCell = -1;
        InvalidateRect(m_hWnd, &clear, FALSE);
      }
      break;
    }
    case kVipBlinkFrames:
      if (!m_vipBlinkWorker.Running()) return;
      m_vipBlinkWorker.TickTaken();
      OnVipBlinkFrame(tick);
      break;
    default:
      break;
  }
}

void CVurerGame::OnWindowVisibility() {
  if (!m_hVisible) return;
  if (IsWindowVisible(m_hWnd)) {
    SetEvent(m_hVisible);
  } else {
    ResetEvent(m_hVisible);
  }
}

void CVurerGame::ReleaseBrowser() { ReleaseHostedBrowser(m_browser, m_pSite, m_pBrowser); }

void CVurerGame::OnClose() {
  ReleaseAll();
  DestroyWindow();
}

void CVurerGame::ReleaseAll() {
  // Workers first: nothing they are posting for may go before they have ended.
  KillTimer(m_hWnd, kTrialTimerId);
  m_trialWorker.Stop();
  m_spinnerWorker.Stop();
  StopServiceWorkers();
  // A page window may be inside its own Alt+F4 prompt now.
  if (m_pJihuoWnd) {
    m_pJihuoWnd->DestroyAndDelete();
    m_pJihuoWnd = nullptr;
  }
  if (m_pPayWnd) {
    m_pPayWnd->DestroyAndDelete();
    m_pPayWnd = nullptr;
  }
  for (SkinImage* image : {&m_imgFrame, &m_imgLogo, &m_imgServer, &m_imgClose, &m_imgMin, &m_imgClear, &m_imgClearing,
                           &m_imgBoss, &m_imgMax, &m_imgRestore, &m_imgSpinner, &m_imgTrial, &m_imgVipHover, &m_imgVip,
                           &m_imgPay}) {
    image->Reset();
  }
  m_background.reset();
  m_fonts = SkinFonts();
  ReleaseBrowser();
  if (m_hToolTip) {
    ::DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
  }
}

LRESULT CVurerGame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
      ShowBossTip(false);
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      break;
    case WM_LBUTTONDBLCLK: {
      const POINT point = PointFromLParam(lParam);
      if (PtInRect(&m_rects.caption, point)) ToggleMaximised();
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
      const LRESULT hit = GameHitTest(point, client);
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
      info->ptMinTrackSize = POINT{kGameMinTrackWidth, kGameMinTrackHeight};
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (m_hVisible && (pos->flags & SWP_HIDEWINDOW)) ResetEvent(m_hVisible);
      if (m_hVisible && (pos->flags & SWP_SHOWWINDOW)) SetEvent(m_hVisible);
      break;
    }
    case WM_SHOWWINDOW:
      if (m_hVisible) wParam ? SetEvent(m_hVisible) : ResetEvent(m_hVisible);
      break;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_GAMEFRAME:
      OnFrame(wParam, static_cast<long>(lParam));
      return 0;
    case WM_GAMECLEARED:
      InvalidateClearButton();
      return 0;
    case WM_CLOSEJIHUO:
      if (m_pJihuoWnd) {
        SendMessageW(m_pJihuoWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
        m_pJihuoWnd->DestroyAndDelete();
        m_pJihuoWnd = nullptr;
      }
      return 0;
    case WM_CLOSEPAY:
      if (m_pPayWnd) {
        SendMessageW(m_pPayWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
        m_pPayWnd->DestroyAndDelete();
        m_pPayWnd = nullptr;
      }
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
    case WM_SERVICEMISSING:
      OnServiceFunctionMissing();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      ReleaseAll();  // also when destroyed without WM_CLOSE
      break;
    case WM_NCDESTROY:
      if (g_pGameWnd == this) g_pGameWnd = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

void CVurerGame::PostNcDestroy() {
  if (m_bCreated && !m_bClosingByOwner) PostMessageW(MainWindowHandle(), WM_CLOSEGAME, 0, 0);
}

BOOL CVurerGame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_MINIMIZE) {
    ShowWindow(m_hWnd, SW_MINIMIZE);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;  // the game page never sees Escape
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F9) {
    if (m_pBrowser && Main()) NavigateGame(Main()->m_strGameUrl);
    return FALSE;
  }
  if (msg->message == WM_MOUSEMOVE && m_hToolTip) {
    SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return FALSE;
  }
  if ((msg->wParam == 'C' || msg->wParam == 'X') && (GetKeyState(VK_CONTROL) & 0x8000)) {
    // Copy and cut inside the game page, and nowhere else.
    ForwardKeyToBrowser(m_browser, msg);
    return TRUE;
  }
  return FALSE;
}

void CVurerGame::OnTitleChange(UINT, const std::wstring&) {}

void CVurerGame::OnBeforeNavigate2(UINT, IDispatch* disp, const std::wstring& url, long, const std::wstring&,
                                   const VARIANT*, const std::wstring&, bool& cancel) {
  // The loader address is the game page's own way to reload the game; a
  // sub-frame's navigation is an ordinary one.
  if (IsTopLevelFrame(m_browser, disp)) {
    if (const auto target = LoadGameTarget(url)) NavigateGame(*target);
  }
  if (RefuseNavigation(url, L"game window")) cancel = true;
}

void CVurerGame::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) {
  if (!m_pBrowser) return;
  ComPtr<IDispatch> document;
  if (FAILED(m_pBrowser->get_Document(&document)) || !document) return;
  ComPtr<IHTMLDocument2> html;
  if (SUCCEEDED(document.As(&html)) && html) EmptyWorkingSet(GetCurrentProcess());
}

void CVurerGame::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD, const std::wstring&, const std::wstring& url) {
  cancel = true;  // the control would open any scheme itself: web addresses go to the default browser
  OpenInSystemBrowser(url, SW_SHOWNORMAL);
}
