/*
 * Collects the visible windows that `owner` owns, other than tool tips, by walking the top-level
 * windows of `owner`'s thread. It hides them and returns the list, so that ShowPopupsAgain can
 * show again, without activating, each one that still exists and is still owned by `owner`.
 */
#include "OwnedPopups.h"

#include <commctrl.h>

#include <cwchar>

namespace {
struct Search {
  HWND owner;
  std::vector<HWND> found;
};

bool IsToolTip(HWND hwnd) {
  wchar_t name[64] = {};
  // A class name longer than the buffer is cut short, so it cannot match the tool-tip class by
  // accident.
  GetClassNameW(hwnd, name, 64);
  return _wcsicmp(name, TOOLTIPS_CLASSW) == 0;
}

BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (GetWindow(hwnd, GW_OWNER) == search->owner && IsWindowVisible(hwnd) && !IsToolTip(hwnd)) {
    search->found.push_back(hwnd);
  }
  // TRUE keeps the walk going through every window of the thread.
  return TRUE;
}
}  // namespace

std::vector<HWND> HideOwnedPopups(HWND owner) {
  Search search{owner, {}};
  if (owner) EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), &CollectOwned, reinterpret_cast<LPARAM>(&search));
  for (HWND popup : search.found) ShowWindow(popup, SW_HIDE);
  return search.found;
}

void ShowPopupsAgain(HWND owner, const std::vector<HWND>& popups) {
  for (HWND popup : popups) {
    // Only what is still there and still ours: a prompt answered meanwhile is gone.
    if (IsWindow(popup) && GetWindow(popup, GW_OWNER) == owner) ShowWindow(popup, SW_SHOWNA);
  }
}
