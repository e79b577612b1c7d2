/*
 * Converts stored boss-key flags to RegisterHotKey form, names the cross-process boss-key message,
 * and turns every client's answer to an ask into one hide or show.
 */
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

UINT BossKeyMessage() {
  static const UINT message = RegisterWindowMessageW(L"QeClientBossKey");
  return message;
}

BossKeyPress DecideBossKeyPress(const LRESULT* answers, size_t count) {
  bool shown = false;
  bool hid = false;
  for (size_t i = 0; i < count; ++i) {
    if (!(answers[i] & kBossKeyAnswered)) continue;  // a client that did not answer in time
    shown = shown || (answers[i] & kBossKeyShown);
    hid = hid || (answers[i] & kBossKeyHidSomething);
  }
  // E.g. answers {0x101, 0x100} give hide; {0x102} gives show with 0; {0x100}, or no answered
  // client, gives show with 1.
  if (shown) return {kBossKeyHide, 0};
  return {kBossKeyShow, hid ? 0 : 1};
}
