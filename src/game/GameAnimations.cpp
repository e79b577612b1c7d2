// The game window's animations: the trial badge, and the spinner of the
// clear-cache button with the clearing worker behind it. Workers only time
// the frames; drawing happens in WM_PAINT on the window's own thread.
#include <windows.h>

#include <functional>
#include <memory>

#include "CacheCleaner.h"
#include "ClientSession.h"
#include "VurerGame.h"
#include "WindowTask.h"

namespace {
// The steps are done; the button keeps turning this long before the result.
constexpr DWORD kClearedWaitMs = 1000;

void ShowCleared() {
  MessageBoxW(nullptr, L"\u6E05\u9664\u7F13\u5B58\u6210\u529F", L"\u6E05\u9664\u63D0\u793A", MB_OK);  // 清除缓存成功 / 清除提示
}

// What the clearing worker owns: the job, its report, and where its end is
// reported (nothing of the window itself, which may be gone by the end).
struct ClearingRun {
  CVurerGame::ClearJob job;
  CVurerGame::ClearJob report;
  HWND window;
  std::function<void()> done;
};

// The steps, a second's wait, the button freed, then the result: the box
// has no owner, so the player may go on playing while it is open.
DWORD WINAPI ClearingThread(LPVOID param) {
  std::unique_ptr<ClearingRun> run(static_cast<ClearingRun*>(param));
  try {
    if (run->job) run->job();
  } catch (...) {
  }
  Sleep(kClearedWaitMs);
  PostTask(run->window, std::move(run->done));  // dropped once the window is gone
  if (run->report) run->report();
  return 1;
}
}  // namespace

CVurerGame::ClearJob CVurerGame::s_clearJob = &ClearCache;
CVurerGame::ClearJob CVurerGame::s_clearReport = &ShowCleared;

void CVurerGame::StartClearing() {
  if (IsClearing()) return;
  auto* run = new ClearingRun{s_clearJob, s_clearReport, m_hWnd, [this] {
                                m_bClearing = false;
                                InvalidateClearButton();
                              }};
  HANDLE thread = CreateThread(nullptr, 0, &ClearingThread, run, 0, nullptr);
  if (!thread) {
    delete run;
    return;
  }
  CloseHandle(thread);  // it shares nothing with the window
  m_bClearing = true;
  InvalidateRect(m_hWnd, &Button(kItemClear).rect, FALSE);
  m_nSpinnerCell = 0;
  m_spinnerWorker.Start(m_hWnd, [this](long tick) { OnFrame(kSpinnerFrames, tick); }, kSpinnerFrameMs);
}

void CVurerGame::OnTimer(UINT_PTR id) {
  if (id != kTrialTimerId) return;
  KillTimer(m_hWnd, kTrialTimerId);
  // The worker waits until the window is shown; the UI thread never waits.
  m_trialWorker.Start(m_hWnd, [this](long tick) { OnFrame(kTrialFrames, tick); }, kTrialFrameMs, m_visible.Event());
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
      if (roundEnds && m_session.AccountBound()) {
        m_trialWorker.Stop();
        m_nTrialCell = -1;
        m_bTrialShown = false;
        Layout();
        const RECT strip{0, 0, m_nWidth, GameCaptionHeight(m_nDpi)};
        InvalidateRect(m_hWnd, &strip, FALSE);
      }
      break;
    }
    case kSpinnerFrames: {
      if (!m_spinnerWorker.Running()) return;
      m_spinnerWorker.TickTaken();
      m_nSpinnerCell = SpinnerCell(tick);
      const RECT& clear = Button(kItemClear).rect;
      const RECT spinner = SpinnerRect(clear, SpinnerCellSize(), m_nDpi);
      InvalidateRect(m_hWnd, &spinner, FALSE);
      if (SpinnerRoundEnds(tick) && !IsClearing()) {
        m_spinnerWorker.Stop();
        m_nSpinnerCell = -1;
        InvalidateRect(m_hWnd, &clear, FALSE);
      }
      break;
    }
    case kVipBlinkFrames:
      if (m_vipBlink.Tick(tick)) InvalidateRect(m_hWnd, &Button(kItemVip).rect, FALSE);
      break;
    default:
      break;
  }
}
