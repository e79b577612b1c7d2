#pragma once

#include <windows.h>

// Holds Shift down in this thread's key state (what GetKeyState reads)
// while it lives.
class ShiftHeld {
 public:
  ShiftHeld() { SetShift(0x80); }
  ~ShiftHeld() { SetShift(0); }
  ShiftHeld(const ShiftHeld&) = delete;
  ShiftHeld& operator=(const ShiftHeld&) = delete;

 private:
  static void SetShift(BYTE state) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = state;
    SetKeyboardState(keys);
  }
};
