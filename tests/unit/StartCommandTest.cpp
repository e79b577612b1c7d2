#include "StartCommand.h"

#include <gtest/gtest.h>

TEST(StartCommand, TrimsTrailingThenLeadingWhiteSpace) {
  EXPECT_EQ(TrimCommand(L"  -hh \t\r\n"), L"-hh");
  EXPECT_EQ(TrimCommand(L"ns 5"), L"ns 5");
  EXPECT_EQ(TrimCommand(L" \t "), L"");
  EXPECT_EQ(TrimCommand(L""), L"");
}

TEST(StartCommand, TwoArgumentsMeanADelayedStart) {
  struct Case {
    std::wstring tail;
    std::vector<std::wstring> argv;
    std::wstring command;
    unsigned long delayMs;
  };
  const Case cases[] = {
      {L"-hh 2", {L"qe.exe", L"-hh", L"2"}, L"-hh", 120000},
      {L"ns 5", {L"qe.exe", L"ns", L"5"}, L"ns", 300000},
      {L"ns abc", {L"qe.exe", L"ns", L"abc"}, L"ns", 0},   // not a number: no delay
      {L"ns 3x", {L"qe.exe", L"ns", L"3x"}, L"ns", 180000},  // read up to the first non-digit
      {L"ns -1", {L"qe.exe", L"ns", L"-1"}, L"ns", 0},     // never a weeks-long wait
      {L"ns 99999999999", {L"qe.exe", L"ns", L"99999999999"}, L"ns", 0xFFFFFFFEul},
      {L"ns 71583", {L"qe.exe", L"ns", L"71583"}, L"ns", 0xFFFFFFFEul},  // just past the longest wait
      {L"ns 71582", {L"qe.exe", L"ns", L"71582"}, L"ns", 4294920000ul},  // just below it
      // Beyond the longest wait a negative count is still negative.
      {L"ns -71583", {L"qe.exe", L"ns", L"-71583"}, L"ns", 0},
      {L"ns -99999999999", {L"qe.exe", L"ns", L"-99999999999"}, L"ns", 0},
      {L" -hh ", {L"qe.exe", L"-hh"}, L"-hh", 0},           // one argument: the trimmed tail
      {L"a b c", {L"qe.exe", L"a", L"b", L"c"}, L"a b c", 0},
      {L"", {L"qe.exe"}, L"", 0},
  };
  for (const Case& c : cases) {
    const StartCommand start = ParseStartCommand(c.tail, c.argv);
    EXPECT_EQ(start.command, c.command) << c.tail;
    EXPECT_EQ(start.delayMs, c.delayMs) << c.tail;
  }
}

TEST(StartCommand, InstalledCopyGetsNsAndOnlyDigitsPassedOn) {
  EXPECT_EQ(InstalledCopyParameters(L"7"), L"ns 7");
  EXPECT_EQ(InstalledCopyParameters(L"120"), L"ns 120");
  EXPECT_EQ(InstalledCopyParameters(L"abc"), L"ns");
  EXPECT_EQ(InstalledCopyParameters(L"-hh"), L"ns");
  EXPECT_EQ(InstalledCopyParameters(L"7a"), L"ns");
  EXPECT_EQ(InstalledCopyParameters(L"-7"), L"ns");
  EXPECT_EQ(InstalledCopyParameters(L""), L"ns ");  // empty counts as digits
  EXPECT_TRUE(IsDecimalDigits(L"0123456789"));
  EXPECT_FALSE(IsDecimalDigits(L"\x0661"));  // other scripts' digits are not decimal digits here
}
