#pragma once

#include <windows.h>

// The exit prompt, owned by the window that asks (it goes and hides with
// it); on OK sends WM_CLOSE to the main window, whose close policy then
// applies. True when the player confirmed.
bool AskExit(HWND owner, HWND mainWindow);
