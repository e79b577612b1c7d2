#pragma once

#include <windows.h>

#include <functional>

#include "FrameWorker.h"
#include "VisibleGate.h"

// The game window's animations: the trial badge's frames and the clear-cache
// button's spinner with the clearing worker behind it. Workers only time
// the frames and run the clearing steps; the window draws each frame on its
// own thread from the cell chosen here.
class GameAnimations {
 public:
  using ClearJob = void (*)();

  // The window's WINDOWPOS flags: the trial badge waits until it is shown.
  void OnPositionChanged(UINT flags) { visible_.OnPositionChanged(flags); }

  // The badge's worker: ticks `onTick` on `window`'s thread once it is shown.
  void StartTrial(HWND window, std::function<void(long)> onTick, DWORD periodMs);
  // A tick of the badge: false when its worker has stopped meanwhile.
  // `changed`: its picture changed; `roundEnds`: the last frame of a round.
  bool TrialTick(long tick, bool& changed, bool& roundEnds);
  void StopTrial();
  bool TrialAnimating() const { return trialWorker_.Running(); }
  int TrialCell() const { return trialCell_; }

  // Starts the clearing worker (the job, a second's wait, then `done` on the
  // window's thread, then the report) and the spinner. False when it is
  // clearing already or the worker could not start.
  bool StartClearing(HWND window, ClearJob job, ClearJob report, std::function<void()> done,
                     std::function<void(long)> onSpinnerTick, DWORD periodMs);
  // The clearing worker reported its end: the spinner stops at its round's end.
  void ClearingDone() { clearing_ = false; }
  bool Clearing() const { return clearing_; }
  // A tick of the spinner: false when its worker has stopped meanwhile;
  // `stopped`: the round ended after the clearing, and the spinner with it.
  bool SpinnerTick(long tick, bool& stopped);
  bool Spinning() const { return spinnerWorker_.Running(); }
  int SpinnerCell() const { return spinnerCell_; }

  // Both workers stopped and joined.
  void Stop();
  // What the VIP blinking waits at too.
  HANDLE VisibleEvent() const { return visible_.Event(); }

 private:
  // The gate the animations wait at; declared before the workers, which
  // must end before it goes.
  VisibleGate visible_;
  FrameWorker trialWorker_;
  FrameWorker spinnerWorker_;
  int trialCell_ = -1;
  int spinnerCell_ = -1;
  bool clearing_ = false;  // from the clearing worker's start until its end is reported back
};
