// The game window's side of its animations: when they start, and what each
// frame repaints. The animations' own state and workers are GameAnimations.
#include <windows.h>

#include "CacheCleaner.h"
#include "ClientSession.h"
#include "VurerGame.h"

namespace {
// The report after clearing has no owner window, so it does not depend on the game window still
// being open.
void ShowCleared() {
  MessageBoxW(nullptr, L"\u6E05\u9664\u7F13\u5B58\u6210\u529F", L"\u6E05\u9664\u63D0\u793A", MB_OK);  // 清除缓存成功 / 清除提示
}
}  // namespace

CVurerGame::ClearJob CVurerGame::s_clearJob = &ClearCache;
CVurerGame::ClearJob CVurerGame::s_clearReport = &ShowCleared;

void CVurerGame::StartClearing() {
  // The first callback runs when clearing ends; it repaints the whole clear button, not just
  // around the spinner, so the button's plain face returns. The second callback turns each worker
  // tick into a spinner frame.
  const bool started = m_animations.StartClearing(
      m_hWnd, s_clearJob, s_clearReport,
      [this] {
        m_animations.ClearingDone();
        m_titleBar.InvalidateClearButton(m_hWnd, false);
      },
      [this](long tick) { OnFrame(kSpinnerFrames, tick); }, kSpinnerFrameMs);
  if (started) InvalidateRect(m_hWnd, &m_titleBar.Button(kItemClear).rect, FALSE);
}

void CVurerGame::OnTimer(UINT_PTR id) {
  // The trial timer only starts the badge's animation, so it is killed on its first firing and the
  // animation's worker supplies later frames.
  if (id != kTrialTimerId) return;
  KillTimer(m_hWnd, kTrialTimerId);
  m_animations.StartTrial(m_hWnd, [this](long tick) { OnFrame(kTrialFrames, tick); }, kTrialFrameMs);
}

void CVurerGame::OnFrame(WPARAM kind, long tick) {
  switch (kind) {
    case kTrialFrames: {
      bool changed = false, roundEnds = false;
      if (!m_animations.TrialTick(tick, changed, roundEnds)) return;
      if (m_bTrialShown && changed) InvalidateRect(m_hWnd, &m_titleBar.Rects().trial, FALSE);
      // Hiding the badge changes the layout, since the badge covers part of the pay button, so the
      // whole caption strip is repainted.
      if (roundEnds && m_session.AccountBound()) {
        // The account is bound: the badge goes at the end of its round.
        m_animations.StopTrial();
        m_bTrialShown = false;
        Layout();
        const RECT strip{0, 0, m_nWidth, GameCaptionHeight(m_nDpi)};
        InvalidateRect(m_hWnd, &strip, FALSE);
      }
      break;
    }
    case kSpinnerFrames: {
      bool stopped = false;
      if (!m_animations.SpinnerTick(tick, stopped)) return;
      const RECT& clear = m_titleBar.Button(kItemClear).rect;
      const RECT spinner = SpinnerRect(clear, m_titleBar.SpinnerCellSize(), m_nDpi);
      InvalidateRect(m_hWnd, &spinner, FALSE);
      // While spinning, only the spinner cell repaints; when it stops, the whole button does.
      if (stopped) InvalidateRect(m_hWnd, &clear, FALSE);
      break;
    }
    case kVipBlinkFrames:
      if (m_vipBlink.Tick(tick)) InvalidateRect(m_hWnd, &m_titleBar.Button(kItemVip).rect, FALSE);
      break;
    default:
      break;
  }
}
