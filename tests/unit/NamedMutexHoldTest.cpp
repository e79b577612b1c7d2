// The named mutex the clients of one install share: one holder at a time,
// a wait that ends on time or on cancel, and a holder that died leaves it
// to the next.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "NamedMutexHold.h"

namespace {
std::wstring UniqueName(const wchar_t* what) {
  return L"Local\\qe-test-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64());
}

using Outcome = NamedMutexHold::Outcome;

// Runs `body` on a thread of its own (a mutex is held per thread) and waits for it.
template <typename Body>
void OnAnotherThread(Body body) {
  std::thread(body).join();
}
}  // namespace

TEST(NamedMutexHold, OneHolderAtATimeUntilItEnds) {
  const std::wstring name = UniqueName(L"one");
  {
    NamedMutexHold first(name);
    ASSERT_EQ(first.Wait(0), Outcome::kHeld);
    EXPECT_TRUE(first.Held());
    OnAnotherThread([&] {
      NamedMutexHold second(name);
      EXPECT_EQ(second.Wait(50), Outcome::kTimedOut);
      EXPECT_FALSE(second.Held());

      const HANDLE cancel = CreateEventW(nullptr, TRUE, TRUE, nullptr);
      EXPECT_EQ(second.Wait(5000, cancel), Outcome::kCancelled);  // at once, not after 5 s
      CloseHandle(cancel);
    });
  }
  OnAnotherThread([&] {
    NamedMutexHold next(name);
    EXPECT_EQ(next.Wait(0), Outcome::kHeld) << "released when its holder ended";
  });
}

// A client that ends while holding the mutex (a crash in a write) must not
// keep the others from the install's files.
TEST(NamedMutexHold, AHolderThatDiedLeavesItToTheNext) {
  const std::wstring name = UniqueName(L"died");
  const HANDLE raw = CreateMutexW(nullptr, FALSE, name.c_str());  // keeps the name alive
  ASSERT_NE(raw, nullptr);
  OnAnotherThread([&] {
    // The thread ends holding it: the mutex is abandoned.
    EXPECT_EQ(WaitForSingleObject(raw, 0), WAIT_OBJECT_0);
  });
  {
    NamedMutexHold next(name);
    EXPECT_EQ(next.Wait(1000), Outcome::kHeld);
    EXPECT_TRUE(next.Held());
  }
  CloseHandle(raw);
}

TEST(NamedMutexHold, AnEmptyNameOpensNoMutex) {
  NamedMutexHold none(L"");
  EXPECT_EQ(none.Wait(0), Outcome::kNoMutex);
  EXPECT_FALSE(none.Held());
}
