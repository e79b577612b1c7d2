/*
 * Free functions through which the main window creates and drives the game window; each one does
 * nothing on a null pointer. GameWindowPtr's deleter runs End instead of delete.
 */
#include "GameWindowSeam.h"

#include "ClientSession.h"
#include "VurerGame.h"

void GameWindowEnd::operator()(CVurerGame* game) const {
  if (game) game->End();
}

GameWindowPtr CreateGameWindow(ClientSession& session, const GameOpening& opening) {
  GameWindowPtr game(new CVurerGame(session, opening));
  // Returning null drops the pointer, whose deleter runs End on the object.
  if (!game->GetSafeHwnd()) return nullptr;  // no browser control: the window is gone already
  return game;
}

void HandGameOpening(CVurerGame* game, const GameOpening& opening) {
  if (game) game->TakeOpening(opening);
}

void HandGameLink(CVurerGame* game, const std::wstring& gameUrl) {
  if (game) game->TakeReloadAddress(gameUrl);
}

HWND GameWindowHandle(const CVurerGame* game) { return game ? game->GetSafeHwnd() : nullptr; }

void ShowImOnGameWindow(CVurerGame* game, const std::wstring& imParameter) {
  if (game) game->StartCustomerService(imParameter);
}
