#include "GameWindowSeam.h"

#include "VurerGame.h"

CVurerGame* CreateGameWindow() {
  auto* game = new CVurerGame;
  if (!game->GetSafeHwnd()) {  // no browser control: the window is gone already
    delete game;
    return nullptr;
  }
  return game;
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
