#include "GameWindowSeam.h"

#include "VurerGame.h"

CVurerGame* CreateGameWindow(const GameOpening& opening) {
  auto* game = new CVurerGame(opening);
  if (!game->GetSafeHwnd()) {  // no browser control: the window is gone already
    delete game;
    return nullptr;
  }
  return game;
}

void HandGameOpening(CVurerGame* game, const GameOpening& opening) {
  if (game) game->TakeOpening(opening);
}

void HandGameLink(CVurerGame* game, const std::wstring& gameUrl) {
  if (game) game->TakeReloadAddress(gameUrl);
}

HWND GameWindowHandle(const CVurerGame* game) { return game ? game->GetSafeHwnd() : nullptr; }

void CloseGameWindow(CVurerGame* game) {
  if (!game) return;
  game->ClosingByOwner();
  if (game->GetSafeHwnd()) SendMessageW(game->GetSafeHwnd(), WM_CLOSE, 0, 0);
  // The close may come from inside one of the game window's own handlers
  // (a prompt or dialog of it still open): the object goes when they return.
  game->DestroyAndDelete();
}

void ShowImOnGameWindow(CVurerGame* game, const std::wstring& imParameter) {
  if (game) game->StartCustomerService(imParameter);
}
