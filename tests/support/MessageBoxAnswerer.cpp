/*
 * The constructor starts a watcher thread that polls the top-level windows every 20 ms. It picks
 * visible dialogs of the given process that hold the text control, records each one once and posts
 * a click of the chosen button. The destructor stops and joins the thread. Seen and WaitForCount
 * read the records under the same lock the watcher writes them with.
 */
#include "MessageBoxAnswerer.h"

#include <algorithm>

namespace {
constexpr int kMessageTextId = 0xFFFF;  // the static control holding a box's text

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(hwnd, buffer, 1024);
  // Text longer than 1023 characters is cut.
  return buffer;
}

struct Candidates {
  DWORD process;
  std::vector<HWND> boxes;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
  auto* candidates = reinterpret_cast<Candidates*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t className[16] = {};
  // Longer class names are cut to 15 characters and so never match "#32770".
  GetClassNameW(hwnd, className, 16);
  if (process == candidates->process && IsWindowVisible(hwnd) && std::wstring(className) == L"#32770" &&
      GetDlgItem(hwnd, kMessageTextId)) {
    candidates->boxes.push_back(hwnd);
  }
  return TRUE;
}
}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(int button, DWORD process)
    : m_button(button), m_process(process), m_thread([this] { Watch(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  m_stop = true;
  // The watcher notices m_stop within one 20 ms pass.
  m_thread.join();
}

std::vector<MessageBoxAnswerer::Box> MessageBoxAnswerer::Seen() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_seen;
}

bool MessageBoxAnswerer::WaitForCount(size_t count, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (Seen().size() < count) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

void MessageBoxAnswerer::Watch() {
  while (!m_stop) {
    Candidates candidates{m_process, {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&candidates));
    for (HWND box : candidates.boxes) {
      {
        std::lock_guard<std::mutex> guard(m_lock);
        // Remembered handles keep a box from being recorded or clicked twice across passes.
        if (std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end()) continue;
        m_answered.push_back(box);
        m_seen.push_back({TextOf(box), TextOf(GetDlgItem(box, kMessageTextId)), GetWindow(box, GW_OWNER)});
      }
      // The button is read once per box, so SetButton affects only boxes found afterwards.
      const int button = m_button;
      // Posted outside the lock; this is the WM_COMMAND a pressed button sends.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }
    Sleep(20);
  }
}
