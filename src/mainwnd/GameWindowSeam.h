#pragma once

#include <windows.h>

#include <memory>
#include <string>

class CVurerGame;
class ClientSession;
struct GameOpening;

// The game window as the main window drives it, without its class.

// Letting go of the one pointer that owns the game window is its one end
// (CVurerGame::End): the window goes now, the object once its own handlers
// and modal loops have returned.
struct GameWindowEnd {
  void operator()(CVurerGame* game) const;
};
using GameWindowPtr = std::unique_ptr<CVurerGame, GameWindowEnd>;

// Null when none could be made. `session` outlives the window.
GameWindowPtr CreateGameWindow(ClientSession& session, const GameOpening& opening);
// A later request to open the game while one is open: the address F9
// reloads and the server in the title become the new ones.
void HandGameOpening(CVurerGame* game, const GameOpening& opening);
// A game link the page noted without opening it: F9 reloads it from now on.
void HandGameLink(CVurerGame* game, const std::wstring& gameUrl);
HWND GameWindowHandle(const CVurerGame* game);  // null for no game window
void ShowImOnGameWindow(CVurerGame* game, const std::wstring& imParameter);
