// The times a start takes on its way to the first frame: in milliseconds
// since the process was created, each step once, written as one line.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "StartTimes.h"

namespace {
double MsSinceProcessCreated() {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto value = [](const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(now) - value(created)) / 10000.0;
}

const StartTime* Find(const std::vector<StartTime>& times, StartTimeMark step) {
  const auto at = std::find_if(times.begin(), times.end(), [step](const StartTime& t) { return t.step == step; });
  return at == times.end() ? nullptr : &*at;
}
}  // namespace

TEST(StartTimes, StepsAreTimedFromTheProcessCreationAndKeepTheirFirstMark) {
  // Steps only the application object marks: no window test here takes them.
  const double before = MsSinceProcessCreated();
  MarkStart(StartTimeMark::kEntry);
  Sleep(50);
  MarkStart(StartTimeMark::kUpdateStep);
  const double after = MsSinceProcessCreated();
  Sleep(30);
  MarkStart(StartTimeMark::kEntry);  // a second mark changes nothing

  const std::vector<StartTime> times = StartTimes();
  const StartTime* entry = Find(times, StartTimeMark::kEntry);
  const StartTime* update = Find(times, StartTimeMark::kUpdateStep);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(update, nullptr);
  // The system clock ticks coarsely on some systems: a margin of two ticks.
  EXPECT_GT(entry->ms, before - 32);
  EXPECT_LT(update->ms, after + 32);
  EXPECT_GE(update->ms - entry->ms, 45);
  EXPECT_LT(update->ms - entry->ms, 75) << "the second mark of the entry moved it";
  for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1].step, times[i].step) << "not in step order";
}

TEST(StartTimes, OneLineNamesEachStepTakenWithItsTime) {
  EXPECT_EQ(FormatStartTimes({{StartTimeMark::kEntry, 31.24}, {StartTimeMark::kClaimed, 40.0}, {StartTimeMark::kFirstFrame, 120.96}}),
            L"entry 31.2, claimed 40.0, first frame 121.0");
  EXPECT_EQ(FormatStartTimes({}), L"");
}
