// The page windows over the game window: activation and pay.
#include "GamePageWindows.h"

#include <shellapi.h>

#include <string>

#include "ClientSession.h"
#include "Deployment.h"
#include "JihuoWnd.h"
#include "PayWnd.h"

namespace {
constexpr wchar_t kPageTag[] = L"albt";
}  // namespace

void GamePageWindows::OpenActivation() {
  // A second call while the activation window exists does nothing, so at most one is open at a
  // time.
  if (activation_) return;
  activation_ = new CJihuoWnd(&game_, session_, kPageTag);
  // Hidden only when a window handle was actually created; the pointer is kept either way until
  // closed.
  if (activation_->GetSafeHwnd()) ShowWindow(activation_->GetSafeHwnd(), SW_HIDE);
}

void GamePageWindows::OpenPay() {
  if (pay_) return;
  // Without a pay address nothing is kept in pay_, so every later click opens the pay site again.
  if (session_.PayUrl().empty()) {
    const std::wstring site = std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe";
    ShellExecuteW(nullptr, L"open", site.c_str(), nullptr, nullptr, SW_SHOW);
    return;
  }
  pay_ = new CPayWnd(&game_, session_, kPageTag);
  if (pay_->GetSafeHwnd()) ShowWindow(pay_->GetSafeHwnd(), SW_HIDE);
}

void GamePageWindows::CloseActivation() { ClosePageWindow(activation_); }

void GamePageWindows::ClosePay() { ClosePageWindow(pay_); }

void GamePageWindows::CloseAll() {
  if (activation_) {
    // Destroyed directly, without the WM_CLOSE that ClosePageWindow sends first.
    activation_->DestroyAndDelete();
    activation_ = nullptr;
  }
  if (pay_) {
    pay_->DestroyAndDelete();
    pay_ = nullptr;
  }
}

void GamePageWindows::PlaceOverGame() {
  // Only the pay window follows the game window; the activation window is left where it is.
  if (pay_) pay_->PlaceOverGame(game_.GetSafeHwnd());
}
