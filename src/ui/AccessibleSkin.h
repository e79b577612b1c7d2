#pragma once

#include <windows.h>

#include <vector>

#include "AccessibleItems.h"

// What a skinned window tells its accessible object; implemented by the
// window (UI thread only).
class AccessibleSource {
 public:
  virtual std::vector<AccessibleItem> AccessibleItems() const = 0;  // reading order
  virtual int FocusedItem() const = 0;                              // index or -1
  virtual void DoDefaultAction(int index) = 0;                      // the same path as a click

 protected:
  ~AccessibleSource() = default;
};

// Answers WM_GETOBJECT(OBJID_CLIENT) for `hwnd` with an accessible object
// built on the system's standard client object (parent and window parts)
// plus the source's visible items as children, child id = index + 1.
// Returns 0 for other object ids. The object is cut from the source when
// the window ends (WM_NCDESTROY, or DisconnectAccessible before that);
// afterwards it answers CO_E_OBJNOTCONNECTED and never touches the source.
// What a window posts itself for a default action (wParam: the item's
// index), so that the item acts from the message loop, as a click does,
// not inside the screen reader's call.
inline constexpr UINT WM_ACCESSIBLEPRESS = WM_USER + 231;

LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, AccessibleSource& source);
void DisconnectAccessible(HWND hwnd);

// The system's events for a screen reader (child id = index + 1).
void RaiseFocusEvent(HWND hwnd, int index);
void RaiseStateChange(HWND hwnd, int index);
void RaiseNameChange(HWND hwnd, int index /* -1: the window (title) */);
