#pragma once

#include <string>

struct GameOpening;

// What the page area asks of the window it stands over (the main window),
// which hands itself over when it makes the page area and outlives it. Each
// request carries its values; nothing is left in the session for the owner
// to read later. Called on the window thread.
class PageAreaOwner {
 public:
  // The page asked for the game: opens the game window on `opening`, or
  // shows the one that is open and hands it the new address and server.
  virtual void OpenGame(const GameOpening& opening) = 0;
  // The page opened a trusted game link in a new window: nothing opens, but
  // an open game window reloads that address on F9 from now on.
  virtual void NoteGameLink(const std::wstring& gameUrl) = 0;
  // The page asked for customer service with `parameter` (posted by the page
  // area to the owner's window, so the page's call returns first).
  virtual void StartCustomerService(std::wstring parameter) = 0;

 protected:
  ~PageAreaOwner() = default;
};
