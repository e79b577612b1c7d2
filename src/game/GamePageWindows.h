#pragma once

#include <windows.h>

class CWnd;
class CJihuoWnd;
class CPayWnd;
class ClientSession;

// Closes a page window over the game as its page asked, and forgets it;
// the window may be the one asking, from its own handler.
template <class Page>
void ClosePageWindow(Page*& page) {
  if (!page) return;
  SendMessageW(page->GetSafeHwnd(), WM_CLOSE, 0, 0);
  page->DestroyAndDelete();
  page = nullptr;
}

// The page windows the game window opens over itself: the activation
// window (the trial badge's) and the pay window, one of each at a time.
// Each is made hidden and shows itself once its page has loaded.
class GamePageWindows {
 public:
  GamePageWindows(CWnd& game, ClientSession& session) : game_(game), session_(session) {}
  ~GamePageWindows() { CloseAll(); }
  GamePageWindows(const GamePageWindows&) = delete;
  GamePageWindows& operator=(const GamePageWindows&) = delete;

  void OpenActivation();
  // The pay window on the session's pay address; without one, the pay site
  // in the default browser.
  void OpenPay();
  // Its page asked to close it.
  void CloseActivation();
  void ClosePay();
  // At the game window's end; a page window may be inside its own Alt+F4
  // prompt now.
  void CloseAll();
  // The game window moved or changed its size or DPI: the pay window takes
  // its place over it again.
  void PlaceOverGame();

  CJihuoWnd* Activation() const { return activation_; }
  CPayWnd* Pay() const { return pay_; }

 private:
  CWnd& game_;
  ClientSession& session_;
  CJihuoWnd* activation_ = nullptr;
  CPayWnd* pay_ = nullptr;
};
