#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers the system message boxes that this process (or another one)
// shows, as a player would: a watcher thread finds each new box, records its
// caption and text and presses the chosen button.
class MessageBoxAnswerer {
 public:
  struct Box {
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;  // the window the box belongs to
  };

  explicit MessageBoxAnswerer(int button = IDOK, DWORD process = GetCurrentProcessId());
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  void SetButton(int button) { m_button = button; }
  std::vector<Box> Seen();
  // Waits until at least `count` boxes were answered; false on time-out.
  bool WaitForCount(size_t count, DWORD timeoutMs = 10000);

 private:
  void Watch();

  std::atomic<int> m_button;
  const DWORD m_process;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Box> m_seen;
  std::vector<HWND> m_answered;
  std::thread m_thread;
};
