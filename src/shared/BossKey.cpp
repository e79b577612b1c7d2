#include "BossKey.h"

#include <commctrl.h>

UINT ModifiersFromHotKeyFlags(UINT hotKeyFlags) {
  UINT modifiers = 0;
  if (hotKeyFlags & HOTKEYF_SHIFT) modifiers |= MOD_SHIFT;
  if (hotKeyFlags & HOTKEYF_CONTROL) modifiers |= MOD_CONTROL;
  if (hotKeyFlags & HOTKEYF_ALT) modifiers |= MOD_ALT;
  return modifiers;
}

HotKeyRegistration RegistrationOf(DWORD bossKey) {
  return {ModifiersFromHotKeyFlags(HIWORD(bossKey)), LOWORD(bossKey)};
}
