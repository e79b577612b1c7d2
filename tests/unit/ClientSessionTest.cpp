// Where windows below the main window find it and the game window.
#include <gtest/gtest.h>

#include "ClientSession.h"

namespace {
class FakeSession : public ClientSession {
 public:
  FakeSession(HWND main, HWND game) : m_main(main), m_game(game) {}
  HWND MainWindow() const override { return m_main; }
  HWND GameWindow() const override { return m_game; }
  void ForgetPageArea(const CWnd*) override {}
  void OpenGame(const GameOpening&) override {}
  void NoteGameLink(const std::wstring&) override {}
  void StartCustomerService(std::wstring) override {}

 private:
  HWND m_main;
  HWND m_game;
};

HWND FakeHandle(UINT_PTR value) { return reinterpret_cast<HWND>(value); }
}  // namespace

TEST(ClientSession, HandlesComeFromTheRegisteredSessionOnly) {
  ASSERT_EQ(Session(), nullptr);
  EXPECT_EQ(MainWindowHandle(), nullptr);
  EXPECT_EQ(GameWindowHandle(), nullptr);

  FakeSession live(FakeHandle(0x10), FakeHandle(0x20));
  FakeSession gone(FakeHandle(0x30), nullptr);
  RegisterSession(&live);
  EXPECT_EQ(Session(), &live);
  EXPECT_EQ(MainWindowHandle(), FakeHandle(0x10));
  EXPECT_EQ(GameWindowHandle(), FakeHandle(0x20));

  // A session that is not the live one going away leaves the live one reachable.
  UnregisterSession(&gone);
  EXPECT_EQ(Session(), &live);

  UnregisterSession(&live);
  EXPECT_EQ(Session(), nullptr);
  EXPECT_EQ(MainWindowHandle(), nullptr);
}
