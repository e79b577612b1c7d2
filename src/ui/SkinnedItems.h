#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "AccessibleSkin.h"

// A child window (a page) as an item: the system describes it; it is shown
// while the window is.
AccessibleItem ChildWindowItem(std::wstring name, HWND window, const RECT& rect);

// What a skinned window tells the controller of its items (UI thread only).
class SkinnedWindow {
 public:
  // The window's items in reading order: what a screen reader reads and
  // what Tab walks. An item with a `window` is a child window (a page, a
  // field) that takes the keyboard itself.
  virtual std::vector<AccessibleItem> AccessibleItems() const = 0;
  // An item's action, the same path as its click (never for a child window).
  virtual void Press(int index) = 0;
  // Repaints where the focus ring stood and stands now: it left item `from`
  // for item `to` (either -1: none; the same item: it came or went).
  virtual void RepaintRing(int from, int to) = 0;
  // Gives the keyboard to the child window of item `index`; false when it
  // could not take it.
  virtual bool FocusChild(int index);
  // Where the keys start before any key moved the focus (-1: nowhere, so
  // Enter and Space do nothing then).
  virtual int KeyStart() const { return -1; }
  // What Enter presses while the focus is on an option box (-1: nothing).
  virtual int EnterItem() const { return -1; }
  // What Escape presses (-1: Escape is not the items').
  virtual int EscapeItem() const { return -1; }

 protected:
  ~SkinnedWindow() = default;
};

// The keyboard and the screen reader of one skinned window: the keyboard
// focus among its items and the ring that shows it, Tab / Shift+Tab, Enter,
// Space, Escape, F6 between the window's own items and its child window,
// the accessible object (WM_GETOBJECT, default actions run from the message
// loop as a click does) and the focus and state events. The window keeps
// its art, its layout, its mouse rules and what each item does (Press).
class SkinnedItems final : public AccessibleSource {
 public:
  SkinnedItems(const HWND& hwnd, SkinnedWindow& window) : hwnd_(hwnd), window_(window) {}
  SkinnedItems(const SkinnedItems&) = delete;
  SkinnedItems& operator=(const SkinnedItems&) = delete;

  // WM_GETOBJECT, WM_KEYDOWN, WM_SETFOCUS, WM_KILLFOCUS, WM_UPDATEUISTATE,
  // WM_PARENTNOTIFY and WM_ACCESSIBLEPRESS; true when `result` is the
  // answer and the window's own handling is to be skipped.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A key for the window itself; true when it was used.
  bool OnKey(WPARAM key);
  // From the window's pre-translation: F6 (Shift+F6) in a child window
  // takes the keyboard to the next (previous) item. True when it did.
  bool OnChildKey(const MSG& msg);

  // Moves the keyboard focus to `index` (a child window's item gives that
  // window the keyboard) and shows where it is.
  void FocusItem(int index);
  // Moves it on from `index` (Shift: back), as Tab would from there.
  void FocusNextFrom(int index, bool backwards);
  // Where the keyboard starts, without a ring or an event (no key was used).
  void StartAt(int index) { focus_ = index; }
  // The keyboard focus leaves the items for no item.
  void Forget();
  // Whether the focus is on a child window's item.
  bool OnChild() const;

  // The item the focus ring goes round now (the window has the keyboard,
  // the focus is on one of its own visible items, the system shows focus
  // cues): its rectangle, or nothing.
  std::optional<RECT> RingRect() const;

  // After the mouse: state-change events for the items whose light (hot,
  // pressed) changed since the last call.
  void RaiseLightChanges();

  // AccessibleSource.
  std::vector<AccessibleItem> AccessibleItems() const override { return window_.AccessibleItems(); }
  int FocusedItem() const override;
  void DoDefaultAction(int index) override;

 private:
  bool ValidIndex(const std::vector<AccessibleItem>& items, int index) const;
  void Act(int index);
  void OnFocusChange(bool focused);
  int FirstChildItem(const std::vector<AccessibleItem>& items) const;

  const HWND& hwnd_;
  SkinnedWindow& window_;
  int focus_ = -1;
  bool focused_ = false;  // the window itself has the system's keyboard focus
  std::vector<int> light_;  // per item: 1 hot, 2 pressed, as last told
};
