// The game window's animations: the trial badge, and the spinner of the
// clear-cache button with the clearing worker behind it. Workers only time
// the frames; drawing happens in WM_PAINT on the window's own thread.
#include "GameAnimations.h"

#include <memory>

#include "GameLayout.h"
#include "WindowTask.h"
#include "WorkerThread.h"

namespace {
// The steps are done; the button keeps turning this long before the result.
constexpr DWORD kClearedWaitMs = 1000;

// The clearing worker: the steps, a second's wait, the button freed, then
// the result. It owns the job, its report and where its end is reported
// (nothing of the window itself, which may be gone by the end); the box has
// no owner, so the player may go on playing while it is open.
void RunClearing(const GameAnimations::ClearJob& job, const GameAnimations::ClearJob& report, HWND window,
                 std::function<void()> done) {
  try {
    if (job) job();
  } catch (...) {
  }
  Sleep(kClearedWaitMs);
  PostTask(window, std::move(done));  // dropped once the window is gone
  if (report) report();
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
  WorkerThread worker;
  const bool started = worker.Start([job, report, window, done = std::move(done)](const StopRequest&) {
    RunClearing(job, report, window, done);
  });
  if (!started) return false;
  worker.LeaveBehind();  // it shares nothing with the window and waits on the player's answer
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
