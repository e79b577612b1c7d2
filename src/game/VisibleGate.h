#pragma once

#include <windows.h>

#include "UniqueHandle.h"

// Whether a window is visible, kept as a manual-reset event that animation
// workers wait at before their first frame. The window feeds it from one
// message, WM_WINDOWPOSCHANGED, which every show and hide passes through.
// The event lives as long as this object: workers waiting at it must be
// stopped before it goes.
class VisibleGate {
 public:
  VisibleGate() : m_hEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  VisibleGate(const VisibleGate&) = delete;
  VisibleGate& operator=(const VisibleGate&) = delete;

  // WINDOWPOS::flags of a WM_WINDOWPOSCHANGED.
  void OnPositionChanged(UINT flags) {
    if (!m_hEvent) return;
    if (flags & SWP_HIDEWINDOW) ResetEvent(m_hEvent.Get());
    if (flags & SWP_SHOWWINDOW) SetEvent(m_hEvent.Get());
  }
  HANDLE Event() const { return m_hEvent.Get(); }

 private:
  const UniqueHandle m_hEvent;
};
