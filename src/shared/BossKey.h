#pragma once

#include <windows.h>

// The boss key as stored: the hot-key control's modifier flags (shift 1,
// control 2, alt 4, extended 8) in the high word, the virtual key in the
// low word; all ones means none.
struct HotKeyRegistration {
  UINT modifiers = 0;   // MOD_* flags for RegisterHotKey
  UINT virtualKey = 0;
};

// Hot-key control flags to RegisterHotKey flags: shift and alt swap places,
// control stays, the extended-key flag has no counterpart.
UINT ModifiersFromHotKeyFlags(UINT hotKeyFlags);

HotKeyRegistration RegistrationOf(DWORD bossKey);

// What the clients of one install tell each other about the boss key, in a
// message registered by name (the same number in every process), posted or
// sent to their main windows. One client holds the key; a press there asks
// every client (kBossKeyAsk) and then has them all hide or all show.
UINT BossKeyMessage();
enum BossKeyCall : WPARAM {
  kBossKeyAsk = 1,  // sent; answered with kBossKeyAnswered and the bits below
  kBossKeyHide,     // hide the current window and its prompts, if shown
  kBossKeyShow,     // show what the last hide hid; lParam 1: show the current window anyway
  kBossKeyChanged,  // the key was changed and saved by another client: read it, let go of the old one
  kBossKeyFree,     // the holder is ending: take the key
};
inline constexpr LRESULT kBossKeyAnswered = 0x100;
inline constexpr LRESULT kBossKeyShown = 0x1;        // its current window is on screen
inline constexpr LRESULT kBossKeyHidSomething = 0x2;  // the last hide hid something of it

// What one press does, from every client's answer: hide all while anything
// is on screen; else show what the last hide hid; else (all were in the
// tray) show every client's current window.
struct BossKeyPress {
  BossKeyCall call = kBossKeyShow;
  LPARAM showAnyway = 0;
};
BossKeyPress DecideBossKeyPress(const LRESULT* answers, size_t count);
