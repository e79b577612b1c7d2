/*
 * A thread started by the constructor polls, every 10 ms, each top-level window of the given
 * process with WM_NULL and keeps the longest answer time under the phase name current when that
 * pass began. Phase sets the name and LongestWaits copies the map, both under the lock; an empty
 * name idles the thread.
 */
#include "WindowProbe.h"

#include <vector>

namespace {
struct Windows {
  DWORD process;
  std::vector<HWND> found;
};

// Returning TRUE lets EnumWindows go on through every top-level window.
BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
  auto* windows = reinterpret_cast<Windows*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == windows->process) windows->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

// m_thread is declared last, so Run starts only once the other members exist.
WindowProbe::WindowProbe(DWORD process) : m_process(process), m_thread(&WindowProbe::Run, this) {}

WindowProbe::~WindowProbe() {
  // Run reads the flag only between passes, so join may wait out a pass whose sends each last up
  // to 10 seconds.
  m_stop = true;
  m_thread.join();
}

void WindowProbe::Phase(const std::string& phase) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_phase = phase;
  // emplace keeps an existing maximum, so re-entering a phase adds to its record, while a new
  // phase shows 0 even if no window answers.
  if (!phase.empty()) m_longest.emplace(phase, 0);
}

std::map<std::string, DWORD> WindowProbe::LongestWaits() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_longest;
}

void WindowProbe::Run() {
  while (!m_stop) {
    std::string phase;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      phase = m_phase;
    }
    if (phase.empty()) {
      Sleep(10);
      continue;
    }
    Windows windows{m_process, {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows.found) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR answer = 0;
      // A window that is gone by now answers at once with a failure: no wait to count.
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
      const DWORD waited = static_cast<DWORD>(GetTickCount64() - start);
      // Counted for the phase it began in, even when that ended meanwhile.
      std::lock_guard<std::mutex> guard(m_lock);
      DWORD& longest = m_longest[phase];
      if (waited > longest) longest = waited;
    }
    Sleep(10);
  }
}
