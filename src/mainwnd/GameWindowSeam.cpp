#include "GameWindowSeam.h"

// The game window is not part of the program yet: opening a game keeps the
// player at the main window.
CVurerGame* CreateGameWindow(CMainWnd&) { return nullptr; }
HWND GameWindowHandle(const CVurerGame*) { return nullptr; }
void CloseGameWindow(CVurerGame*) {}
void ShowImOnGameWindow(CVurerGame*, const std::wstring&) {}
