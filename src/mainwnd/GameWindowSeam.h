#pragma once

#include <windows.h>

#include <string>

class CVurerGame;

// The game window as the main window drives it.
CVurerGame* CreateGameWindow();                 // null when none could be made
HWND GameWindowHandle(const CVurerGame* game);  // null for no game window
void CloseGameWindow(CVurerGame* game);         // closes it; deleted once its handlers have returned
void ShowImOnGameWindow(CVurerGame* game, const std::wstring& imParameter);
