/*
 * Lets a test drive the client from outside. It can poll until a condition holds, find a process's
 * visible top-level window by its exact text, post mouse messages in client coordinates, and
 * convert rectangles. The wait helpers repeat the find helpers. The click helpers only post, so
 * their effect comes later.
 */
#include "RunningClient.h"

bool WaitUntil(const std::function<bool()>& done, DWORD limitMs) {
  // The deadline is fixed once, and `done` is still checked once when `limitMs` is 0.
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
}

namespace {
struct Search {
  DWORD process;
  const std::wstring* title;
  HWND except;
  HWND found;
};

// Returning FALSE stops EnumWindows, so `found` keeps the first match.
BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != search->process || hwnd == search->except || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[256] = {};
  // Text longer than 255 characters is cut, so it never matches.
  GetWindowTextW(hwnd, title, 256);
  if (*search->title != title) return TRUE;
  search->found = hwnd;
  return FALSE;
}

void Post(HWND window, UINT message, WPARAM keys, POINT p) {
  PostMessageW(window, message, keys, MAKELPARAM(p.x, p.y));
}
}  // namespace

HWND FindVisibleTopLevel(DWORD process, const std::wstring& title, HWND except) {
  Search search{process, &title, except, nullptr};
  EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForVisibleTopLevel(DWORD process, const std::wstring& title, HWND except, DWORD limitMs) {
  HWND found = nullptr;
  // `found` keeps the last search's result, which is null on time-out.
  WaitUntil([&] { return (found = FindVisibleTopLevel(process, title, except)) != nullptr; }, limitMs);
  return found;
}

void ClickAt(HWND window, POINT point) {
  Post(window, WM_MOUSEMOVE, 0, point);
  Post(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
  Post(window, WM_LBUTTONUP, 0, point);
}

void ReleaseAt(HWND window, POINT point) {
  Post(window, WM_MOUSEMOVE, 0, point);
  Post(window, WM_LBUTTONUP, 0, point);
}

RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Halves are truncated: left 10 and right 15 give x 12.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT ClientToScreenRect(HWND window, const RECT& r) {
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // A null target means the screen, and both corners are mapped in one call.
  MapWindowPoints(window, nullptr, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}
