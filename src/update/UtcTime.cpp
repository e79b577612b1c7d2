/*
 * Converts "YYYY-MM-DDThh:mm:ssZ" to seconds since 1970-01-01 UTC and reads the system clock in
 * the same unit. The parser checks the fixed separators, each field's digits and ranges, then
 * counts days with a March-based calendar formula.
 */
#include "UtcTime.h"

#include <windows.h>

namespace {

std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// For example, 2000 is a leap year (divisible by 400) and 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysSinceEpoch(int year, int month, int day) {
  // Years are counted from March so the leap day ends a year: 2024-01-15 falls in year 2023, month
  // index 10.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  // (153 * m + 2) / 5 gives the days before month index m of the March-based year: m = 1 (April)
  // gives 155 / 5 = 31.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 shifts the count so 1970-01-01 is 0: y = 1969, era 4,
  // dayOfEra 135080, 584388 + 135080 - 719468 = 0.
  return static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<int64_t> ParseUtcTime(std::string_view text) {
  // Length and separators are checked first, so every index Digits reads lies within text.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years before 1970 are refused; days are bounded per month below, so 2023-02-29 is refused and
  // 2024-02-29 taken.
  if (*year < 1970 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const int monthDays = kDays[*month - 1] + (*month == 2 && IsLeap(*year) ? 1 : 0);
  if (*day > monthDays || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // For example, 1970-01-02T00:00:01Z gives 1 * 86400 + 1 = 86401.
  return DaysSinceEpoch(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

int64_t UtcNowSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr uint64_t kTicksTo1970 = 116444736000000000ull;  // 100 ns ticks from 1601 to 1970
  // FILETIME counts 100 ns ticks since 1601; after the 1970 offset is removed, dividing by 10^7
  // truncates to whole seconds.
  return static_cast<int64_t>((ticks - kTicksTo1970) / 10000000ull);
}
