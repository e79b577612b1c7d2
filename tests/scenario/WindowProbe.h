#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Asks every top-level window of a process, from this one, whether it
// answers: WM_NULL through SendMessageTimeout in a loop, keeping the
// longest wait per phase of the test. A window whose thread waits on the
// network shows as a long wait.
class WindowProbe {
 public:
  explicit WindowProbe(DWORD process);
  ~WindowProbe();
  WindowProbe(const WindowProbe&) = delete;
  WindowProbe& operator=(const WindowProbe&) = delete;

  // Waits from now on count for `phase`; an empty name pauses the probe.
  void Phase(const std::string& phase);
  // The longest wait seen in each phase, in milliseconds.
  std::map<std::string, DWORD> LongestWaits() const;

 private:
  void Run();

  const DWORD m_process;
  mutable std::mutex m_lock;
  std::string m_phase;
  std::map<std::string, DWORD> m_longest;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};
