// The first-frame watchdog: a mark in time always stands it down, the
// deadline without a mark gives the start up exactly once, and whichever of
// the two comes first at the very edge wins for good. The clock is the
// test's, so the edge is reached on purpose rather than by chance.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "HealthWatchdog.h"

namespace {
constexpr ULONGLONG kDeadlineMs = 120000;
constexpr ULONGLONG kStart = 5000;

bool WaitForCondition(const std::function<bool()>& done, DWORD limitMs = 10000) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(5);
  }
  return true;
}

// The race alone: every order of the three moves, and who may still win.
TEST(HealthRace, TheFirstToSettleWinsAndTheOthersLearnIt) {
  {
    HealthRace race;
    EXPECT_TRUE(race.MarkHealthy());
    EXPECT_TRUE(race.MarkHealthy());  // a second mark changes nothing
    EXPECT_FALSE(race.Expire());
    EXPECT_TRUE(race.Cancel());
  }
  {
    HealthRace race;
    EXPECT_TRUE(race.Expire());
    EXPECT_FALSE(race.MarkHealthy());
    EXPECT_FALSE(race.Expire());
    EXPECT_FALSE(race.Cancel());  // a start given up is never taken back
  }
  {
    HealthRace race;
    EXPECT_TRUE(race.Cancel());
    EXPECT_FALSE(race.Expire());
  }
}

// A watchdog on the test's clock. `onRead` runs inside each reading of the
// clock from the watchdog's thread (after the start's own reading), with the
// watchdog at hand, and returns the time the watchdog sees.
struct Watched {
  std::atomic<int> hung{0};
  std::atomic<int> reads{0};
  std::atomic<bool> markWhenHung{false};
  std::atomic<int> lateMark{-1};  // what a mark right after the deadline got: 0 refused, 1 taken
  std::unique_ptr<HealthWatchdog> watchdog;
  HealthWatchdog* raw = nullptr;  // what the thread uses: set before it starts, never reset under it

  explicit Watched(std::function<ULONGLONG(HealthWatchdog&, int)> onRead) {
    watchdog = std::make_unique<HealthWatchdog>(
        kDeadlineMs,
        [this](UniqueHandle) {
          if (markWhenHung) lateMark = raw->MarkHealthy() ? 1 : 0;
          ++hung;
        },
        [this, onRead] {
          const int read = reads++;
          return read == 0 ? kStart : onRead(*raw, read);
        });
    raw = watchdog.get();
  }
};

TEST(HealthWatchdog, AMarkInTimeLeavesTheStartAloneUnderAnyTiming) {
  struct Case {
    const char* what;
    ULONGLONG seenAt;    // what the watchdog's thread reads, relative to the start
    bool markBeforeRead; // the mark lands just before that reading
  };
  const Case cases[] = {
      {"mark at once, the watchdog wakes long before its deadline", 10, true},
      {"mark a millisecond before the deadline", kDeadlineMs - 1, true},
      {"mark in the very instant the deadline is reached", kDeadlineMs, true},
      {"mark taken before a clock that jumped far past the deadline", 10 * kDeadlineMs, true},
  };
  for (const Case& c : cases) {
    bool markTaken = false;
    Watched watched([&](HealthWatchdog& watchdog, int read) {
      if (read == 1 && c.markBeforeRead) markTaken = watchdog.MarkHealthy();
      return kStart + c.seenAt;
    });
    ASSERT_TRUE(watched.watchdog->Start()) << c.what;
    // The thread settles by itself: the mark set its event or it saw the edge.
    ASSERT_TRUE(WaitForCondition([&] { return watched.reads.load() >= 2; })) << c.what;
    watched.watchdog.reset();  // stands it down and joins it
    EXPECT_TRUE(markTaken) << c.what;
    EXPECT_EQ(watched.hung.load(), 0) << c.what;
  }
}

TEST(HealthWatchdog, NoMarkByTheDeadlineGivesTheStartUpOnceAndRefusesALateMark) {
  struct Case {
    const char* what;
    ULONGLONG seenAt;
  };
  const Case cases[] = {
      {"the deadline exactly", kDeadlineMs},
      {"long past the deadline (a suspended machine)", 50 * kDeadlineMs},
  };
  for (const Case& c : cases) {
    Watched watched([&](HealthWatchdog&, int) { return kStart + c.seenAt; });
    watched.markWhenHung = true;
    ASSERT_TRUE(watched.watchdog->Start()) << c.what;
    ASSERT_TRUE(WaitForCondition([&] { return watched.hung.load() > 0; })) << c.what;
    // Joined: the thread has ended and gave the start up just once.
    HealthWatchdog* watchdog = watched.watchdog.get();
    EXPECT_FALSE(watchdog->MarkHealthy()) << c.what;
    EXPECT_EQ(watched.lateMark.load(), 0) << c.what;
    watched.watchdog.reset();
    EXPECT_EQ(watched.hung.load(), 1) << c.what;
  }
}

// On the real clock: a start nobody marks is given up after a short
// deadline, and a watchdog nobody marks is stood down when it goes.
TEST(HealthWatchdog, OnTheRealClock) {
  {
    std::atomic<int> hung{0};
    HealthWatchdog watchdog(50, [&](UniqueHandle) { ++hung; });
    ASSERT_TRUE(watchdog.Start());
    EXPECT_TRUE(WaitForCondition([&] { return hung.load() == 1; }));
  }
  {
    std::atomic<int> hung{0};
    const ULONGLONG before = GetTickCount64();
    {
      HealthWatchdog watchdog(kDeadlineMs, [&](UniqueHandle) { ++hung; });
      ASSERT_TRUE(watchdog.Start());
    }
    EXPECT_LT(GetTickCount64() - before, kDeadlineMs);  // joined without waiting out the deadline
    EXPECT_EQ(hung.load(), 0);
  }
}

// What the watch holds (the install's presence) has one owner at a time:
// the watch while it lasts, then the hung path or, after a mark in time,
// the starter again. Nobody else closes it.
TEST(HealthWatchdog, WhatItHoldsGoesToTheWinnerAlone) {
  const auto isOpen = [](HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
  };
  {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle presence(raw);
    HealthWatchdog watchdog(kDeadlineMs, [](UniqueHandle) {});
    ASSERT_TRUE(watchdog.Start(presence));
    EXPECT_FALSE(presence);  // the watch's now
    EXPECT_TRUE(watchdog.MarkHealthy());
    presence = watchdog.StandDown();
    EXPECT_EQ(presence.Get(), raw);
    EXPECT_TRUE(isOpen(raw));
    EXPECT_FALSE(watchdog.StandDown());  // handed back once
  }
  {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle presence(raw);
    std::atomic<bool> closedByHungPath{false};
    HealthWatchdog watchdog(20, [&](UniqueHandle held) {
      EXPECT_EQ(held.Get(), raw);
      held.Reset();
      closedByHungPath = !isOpen(raw);
    });
    ASSERT_TRUE(watchdog.Start(presence));
    ASSERT_TRUE(WaitForCondition([&] { return closedByHungPath.load(); }));
    EXPECT_FALSE(watchdog.MarkHealthy());
    EXPECT_FALSE(watchdog.StandDown());  // nothing comes back: the hung path had it
  }
}
}  // namespace
