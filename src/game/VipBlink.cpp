/*
 * Tracks whether the VIP button blinks and which phase is lit, driven by the ticks of a worker.
 */
#include "VipBlink.h"

#include <utility>

void VipBlink::Start(HWND window, std::function<void(long tick)> onTick, DWORD periodMs, HANDLE gate) {
  m_bOn = true;
  m_bLit = true;
  m_worker.Start(window, std::move(onTick), periodMs, gate);
}

void VipBlink::Stop() {
  m_worker.Stop();
  m_bOn = false;
  m_bLit = true;
}

bool VipBlink::Tick(long tick) {
  if (!m_worker.Running()) return false;
  m_worker.TickTaken();
  // Even ticks are lit and odd ones dark, so tick 3 draws the button dark.
  m_bLit = tick % 2 == 0;
  return true;
}
