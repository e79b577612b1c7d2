#pragma once

#include <windows.h>

#include <functional>

#include "FrameWorker.h"

// The VIP button's blinking, held in one place: whether it blinks, the
// phase it is drawn in and the worker timing the phases. The game window
// is its only writer, on its own thread; the customer-service component
// keeps no copy of it.
class VipBlink {
 public:
  // Blinks from the lit phase; a running worker keeps its timing. The
  // worker's first tick waits at the gate (the window being visible).
  void Start(HWND window, std::function<void(long tick)> onTick, DWORD periodMs, HANDLE gate);
  // Stops and joins the worker; the button is drawn steadily again.
  void Stop();
  // A tick of the worker, on the window's thread: takes the phase the tick
  // stands for. False (nothing to draw) once the worker has been stopped.
  bool Tick(long tick);

  bool On() const { return m_bOn; }
  // The button is drawn in this phase (always while not blinking).
  bool Lit() const { return !m_bOn || m_bLit; }

 private:
  FrameWorker m_worker;
  bool m_bOn = false;
  bool m_bLit = true;
};
