#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

// Answers the next message box that the given thread shows: a helper
// thread watches the thread's windows for a dialog box, records its text
// and caption and presses `button`. Joined when the object goes away.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer(DWORD uiThread, int button);
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  bool Answered() const { return m_answered; }
  // Valid once Answered() is true.
  const std::wstring& Text() const { return m_text; }
  const std::wstring& Caption() const { return m_caption; }

 private:
  void Watch();

  DWORD m_uiThread;
  int m_button;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_answered{false};
  std::wstring m_text;
  std::wstring m_caption;
  std::thread m_thread;
};
