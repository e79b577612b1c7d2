#pragma once

#include <windows.h>

// The library's own instance, and the count of live objects and server
// locks that decides whether it may be unloaded.
HINSTANCE ModuleInstance();
void LockModule();
void UnlockModule();
