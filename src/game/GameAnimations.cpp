// The game window's animations: the trial badge, and the spinner of the
// clear-cache button with the clearing worker behind it. Workers only time
// the frames; drawing happens in WM_PAINT on the window's own thread.
#include "GameAnimations.h"

#include <memory>

#include "GameLayout.h"
#include "WindowTask.h"

namespace {
// The steps are done; the button keeps turning this long before the result.
constexpr DWORD kClearedWaitMs = 1000;

// What the clearing worker owns: the job, its report, and where its end is
// reported (nothing of the window itself, which may be gone by the end).
struct ClearingRun {
  GameAnimations::ClearJob job;
  GameAnimations::ClearJob report;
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

void GameAnimations::StartTrial(HWND window, std::function<void(long)> onTick, DWORD periodMs) {
  // The worker waits until the window is shown; the UI thread never waits.
  trialWorker_.Start(window, std::move(onTick), periodMs, visible_.Event());
}

bool GameAnimations::TrialTick(long tick, bool& changed, bool& roundEnds) {
  if (!trialWorker_.Running()) return false;
  trialWorker_.TickTaken();
  const int previous = trialCell_;
  trialCell_ = ::TrialCell(tick);
  // The last frame of a round has no picture of its own: the one before stays.
  changed = previous < 0 || TrialImageCell(previous) != TrialImageCell(trialCell_);
  roundEnds = trialCell_ == kTrialCellsPerRound - 1;
  return true;
}

void GameAnimations::StopTrial() {
  trialWorker_.Stop();
  trialCell_ = -1;
}

bool GameAnimations::StartClearing(HWND window, ClearJob job, ClearJob report, std::function<void()> done,
                                   std::function<void(long)> onSpinnerTick, DWORD periodMs) {
  if (clearing_) return false;
  auto* run = new ClearingRun{job, report, window, std::move(done)};
  HANDLE thread = CreateThread(nullptr, 0, &ClearingThread, run, 0, nullptr);
  if (!thread) {
    delete run;
    return false;
  }
  CloseHandle(thread);  // it shares nothing with the window
  clearing_ = true;
  spinnerCell_ = 0;
  spinnerWorker_.Start(window, std::move(onSpinnerTick), periodMs);
  return true;
}

bool GameAnimations::SpinnerTick(long tick, bool& stopped) {
  if (!spinnerWorker_.Running()) return false;
  spinnerWorker_.TickTaken();
  spinnerCell_ = ::SpinnerCell(tick);
  stopped = SpinnerRoundEnds(tick) && !clearing_;
  if (stopped) {
    spinnerWorker_.Stop();
    spinnerCell_ = -1;
  }
  return true;
}

void GameAnimations::Stop() {
  trialWorker_.Stop();
  spinnerWorker_.Stop();
}
