#include "MessageBoxAnswerer.h"

namespace {
BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(hwnd, className, 16);
  if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}
}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(DWORD uiThread, int button)
    : m_uiThread(uiThread), m_button(button), m_thread([this] { Watch(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  m_stop = true;
  m_thread.join();
}

void MessageBoxAnswerer::Watch() {
  // Gives up after about a minute so that a missing box fails the test
  // instead of hanging it.
  for (int i = 0; i < 6000 && !m_stop; ++i) {
    HWND box = nullptr;
    EnumThreadWindows(m_uiThread, FindBox, reinterpret_cast<LPARAM>(&box));
    if (box) {
      m_caption = TextOf(box);
      m_text = TextOf(GetDlgItem(box, 0xFFFF));  // the message text's static control
      m_answered = true;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), 0);
      return;
    }
    Sleep(10);
  }
}
