/*
 * Timing helpers for the benches: a millisecond clock and a median.
 */
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// The performance counter in milliseconds.
inline double Now() {
  // The counter's frequency is read once, on the first call.
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value; with an even count it takes the upper middle, so {1, 2, 3, 4} gives
  // 3.
  return values[values.size() / 2];
}
