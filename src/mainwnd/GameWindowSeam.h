#pragma once

#include <windows.h>

#include <string>

class CVurerGame;
struct GameOpening;

// The game window as the main window drives it.
CVurerGame* CreateGameWindow(const GameOpening& opening);  // null when none could be made
// A later request to open the game while one is open: the address F9
// reloads and the server in the title become the new ones.
void HandGameOpening(CVurerGame* game, const GameOpening& opening);
// A game link the page noted without opening it: F9 reloads it from now on.
void HandGameLink(CVurerGame* game, const std::wstring& gameUrl);
HWND GameWindowHandle(const CVurerGame* game);  // null for no game window
void CloseGameWindow(CVurerGame* game);         // closes it; deleted once its handlers have returned
void ShowImOnGameWindow(CVurerGame* game, const std::wstring& imParameter);
