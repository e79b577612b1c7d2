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
