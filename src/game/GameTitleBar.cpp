// The game window's title bar face: its art, where its items stand and how
// they light under the pointer, the boss-key tip, and its drawing.
#include "GameTitleBar.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <utility>

#include "KeyboardFocus.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kTitleColour = 0xFFE4D10D;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

GameTitleBar::GameTitleBar() = default;

GameTitleBar::~GameTitleBar() { Release(); }

void GameTitleBar::Load(int dpi) {
  dpi_ = dpi;
  const std::pair<UINT, SkinImage*> skins[] = {
      {IDP_GAME_FRAME, &frame_},       {IDP_GAME_LOGO, &logo_},       {IDP_GAME_SERVER_SELECT, &server_},
      {IDP_GAME_CLOSE, &close_},       {IDP_GAME_MINIMIZE, &min_},    {IDP_GAME_CLEAR_CACHE, &clear_},
      {IDP_GAME_CLEARING, &clearing_}, {IDP_GAME_BOSS_KEY, &boss_},   {IDP_GAME_MAXIMIZE, &max_},
      {IDP_GAME_RESTORE, &restore_},   {IDP_GAME_SPINNER, &spinner_}, {IDP_GAME_TRIAL, &trial_},
      {IDP_VIP_HOVER, &vipHover_},     {IDP_VIP_NORMAL, &vip_},       {IDP_GAME_PAY, &pay_},
  };
  for (const auto& [id, image] : skins) LoadPngResource(id, *image, dpi);
  background_.reset();  // made again from the new frame at the next paint
  fonts_ = CreateSkinFonts(kFallbackFontFamily, kPreferredFontFamily, {13}, 0, dpi);
}

void GameTitleBar::Release() {
  for (SkinImage* image : {&frame_, &logo_, &server_, &close_, &min_, &clear_, &clearing_, &boss_, &max_, &restore_,
                           &spinner_, &trial_, &vipHover_, &vip_, &pay_}) {
    image->Reset();
  }
  background_.reset();
  fonts_ = SkinFonts();
  if (toolTip_) {
    ::DestroyWindow(toolTip_);
    toolTip_ = nullptr;
  }
}

void GameTitleBar::Layout(int width, bool trialShown, bool vipShown) {
  // The images are loaded at the DPI, each cell the skin's cell scaled: the
  // layout scales the same 96-DPI sizes.
  rects_ = LayoutTitleBar(width, StandardGameSkinSizes(), trialShown, vipShown, dpi_);
  const RECT* rects[kGameItems] = {&rects_.server,   &rects_.clear, &rects_.boss, &rects_.minimise,
                                   &rects_.maximise, &rects_.close, &rects_.vip,  &rects_.pay};
  for (int i = 0; i < kGameItems; ++i) buttons_[i].rect = *rects[i];
}

SIZE GameTitleBar::ItemImageSize(GameItem item) const {
  const SkinImage* images[kGameItems] = {&server_, &clear_, &boss_, &min_, &max_, &close_, &vip_, &pay_};
  if (item < 1 || item > kGameItems) return SIZE{};
  const SkinImage& image = *images[item - 1];
  return SIZE{image.Width(), image.Height()};
}

float GameTitleBar::TitleFontHeight() const {
  return !fonts_.fonts.empty() && fonts_.fonts[0] ? fonts_.fonts[0]->GetSize() : 0.0f;
}

SIZE GameTitleBar::SpinnerCellSize() const { return SIZE{spinner_.Width() / kSpinnerCells, spinner_.Height()}; }

void GameTitleBar::CreateToolTip(HWND window) {
  window_ = window;
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
  if (!toolTip_) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = 0;
  tool.hwnd = window;
  tool.uId = 0;
  tool.rect = RECT{0, 0, 10000, 10000};
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(toolTip_, TTM_ACTIVATE, TRUE, 0);
}

void GameTitleBar::ShowBossTip(bool show, std::wstring text) {
  if (!toolTip_) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.hwnd = window_;
  tool.uId = 0;
  if (!show) text.clear();
  tool.lpszText = text.data();
  SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(toolTip_, show ? TTM_POPUP : TTM_POP, 0, 0);
  tipShown_ = show;
}

int GameTitleBar::TrackPointer(HWND window, POINT point, bool vipShown, bool vipBlinking, bool trialShown,
                               bool clearing) {
  int found = kItemNone;
  for (int item = kItemServer; item <= kItemClose; ++item) {
    if (PtInRect(&buttons_[item - 1].rect, point)) {
      found = item;
      break;
    }
  }
  if (!found && vipShown && !vipBlinking && PtInRect(&Button(kItemVip).rect, point)) found = kItemVip;
  const bool onTrial = trialShown && PtInRect(&rects_.trial, point);
  if (!found && !onTrial && PtInRect(&Button(kItemPay).rect, point)) found = kItemPay;

  if (found && buttons_[found - 1].state != 0) return found;  // lit already: nothing changes
  if (found) buttons_[found - 1].state = 1;
  hover_ = found;
  for (int item = 1; item <= kGameItems; ++item) {
    if (item == hover_) continue;
    if (item == kItemVip && vipBlinking) continue;
    buttons_[item - 1].state = 0;
  }
  for (GameItem item : {kItemServer, kItemBoss, kItemMinimise, kItemMaximise, kItemClose, kItemVip, kItemPay}) {
    InvalidateRect(window, &Button(item).rect, FALSE);
  }
  InvalidateClearButton(window, clearing);
  return found;
}

void GameTitleBar::InvalidateClearButton(HWND window, bool clearing) const {
  const RECT& r = Button(kItemClear).rect;
  if (!clearing) {
    InvalidateRect(window, &r, FALSE);
    return;
  }
  // Around the spinner only, so that it does not flicker.
  for (const RECT& part : AroundSpinner(r, dpi_)) InvalidateRect(window, &part, FALSE);
}

void GameTitleBar::Paint(Gdiplus::Graphics& g, int w, int h, const TitleBarScene& scene) {
  if (Gdiplus::Bitmap* background = Background(w, h)) {
    g.DrawImage(background, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  }
  const auto at = [](const RECT& r) { return Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); };
  if (Gdiplus::Image* logo = logo_.Get()) g.DrawImage(logo, at(rects_.logo));
  auto half = [&](const SkinImage& image, const SkinButton& b) {
    DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Vertical);
  };
  auto third = [&](const SkinImage& image, const SkinButton& b) {
    DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Horizontal);
  };
  half(server_, Button(kItemServer));
  half(pay_, Button(kItemPay));
  half(boss_, Button(kItemBoss));
  third(min_, Button(kItemMinimise));
  const SkinButton& vip = Button(kItemVip);
  if (scene.vipLit && !Empty(vip.rect)) {
    const SkinImage& face = (!scene.vipBlinking && vip.state) ? vipHover_ : vip_;
    if (face) g.DrawImage(face.Get(), at(vip.rect), 0, 0, face.Width(), face.Height(), Gdiplus::UnitPixel);
  }
  half(scene.clearing ? clearing_ : clear_, Button(kItemClear));
  third(scene.maximised ? restore_ : max_, Button(kItemMaximise));
  third(close_, Button(kItemClose));
  // The animated parts, at the cell their worker's last tick chose.
  if (scene.trialShown && trial_ && scene.trialCell >= 0 && !Empty(rects_.trial)) {
    const int cell = TrialImageCell(scene.trialCell);
    const int cw = trial_.Width();
    const int ch = trial_.Height() / kTrialImageCells;
    g.DrawImage(trial_.Get(), Gdiplus::Rect(rects_.trial.left, rects_.trial.top, cw, ch), 0, ch * cell, cw, ch,
                Gdiplus::UnitPixel);
  }
  if (scene.clearing && spinner_ && scene.spinnerCell >= 0) {
    const RECT spinner = SpinnerRect(Button(kItemClear).rect, SpinnerCellSize(), dpi_);
    const int cw = spinner.right - spinner.left;
    g.DrawImage(spinner_.Get(), at(spinner), cw * scene.spinnerCell, 0, cw, spinner.bottom - spinner.top,
                Gdiplus::UnitPixel);
  }
  const std::wstring title = GameTitleText(scene.serverName);
  if (!title.empty() && !fonts_.fonts.empty() && fonts_.fonts[0]) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(kTitleColour)};
    const Gdiplus::PointF origin(static_cast<float>(rects_.title.left),
                                 static_cast<float>(rects_.title.top + ScaleToDpi(3, dpi_)));
    g.DrawString(title.c_str(), -1, fonts_.fonts[0].get(), origin, &brush);
  }
  if (scene.ring) DrawFocusRing(g, *scene.ring, dpi_);
}

Gdiplus::Bitmap* GameTitleBar::Background(int w, int h) {
  Gdiplus::Image* frame = frame_.Get();
  if (!frame || w <= 0 || h <= 0) return nullptr;
  if (background_ && static_cast<int>(background_->GetWidth()) == w &&
      static_cast<int>(background_->GetHeight()) == h) {
    return background_.get();
  }
  auto background = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
  if (background->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    // The caption band and the rest are stretched separately, so that the
    // title bar keeps its proportions. The frame image is loaded at the
    // window's DPI, so its caption band is as deep as the window's.
    Gdiplus::Graphics g(background.get());
    const int ih = frame_.Height();
    const int iw = frame_.Width();
    const int band = GameCaptionHeight(dpi_);
    g.DrawImage(frame, Gdiplus::Rect(0, 0, w, band), 0, 0, iw, band, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(0, band, w, h - band), 0, band, iw, ih - band, Gdiplus::UnitPixel);
  }
  background_ = std::move(background);
  return background_.get();
}
