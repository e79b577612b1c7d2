#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "Dpi.h"

// The DPI the test program was started for by qe_add_dpi_test, or 0 when it
// runs on the ordinary 96-DPI display.
inline int ExpectedDpi() {
  const char* value = std::getenv("QE_EXPECTED_DPI");
  return value ? std::atoi(value) : 0;
}

// Tests of a scaled display run only where qe_add_dpi_test started them;
// there the display must have the DPI asked for, or every expectation
// derived from it would check nothing.
#define REQUIRE_SCALED_DISPLAY()                                                   \
  do {                                                                             \
    if (ExpectedDpi() == 0) GTEST_SKIP() << "runs on a scaled display only";       \
    ASSERT_EQ(SystemDpi(), ExpectedDpi()) << "the display does not have the DPI"; \
  } while (0)

// The task bar (rows along the screen's bottom) the test program was started
// with by qe_add_dpi_test's TASKBAR, or 0.
inline int ExpectedTaskbar() {
  const char* value = std::getenv("QE_EXPECTED_TASKBAR");
  return value ? std::atoi(value) : 0;
}

// The rows of the primary screen that its work area leaves out (a task bar).
inline int TaskbarRows() {
  const RECT work = MonitorWorkAreaAt(POINT{0, 0});
  return GetSystemMetrics(SM_CYSCREEN) - (work.bottom - work.top);
}

// A display started with a task bar must have it: with a work area as large
// as the screen the expectations of the task bar would check nothing.
#define REQUIRE_EXPECTED_TASKBAR()                                                                            \
  do {                                                                                                        \
    if (ExpectedTaskbar() != 0) {                                                                             \
      const RECT work_ = MonitorWorkAreaAt(POINT{0, 0});                                                      \
      ASSERT_EQ(work_.left, 0) << "the work area does not start at the screen's left";                        \
      ASSERT_EQ(work_.top, 0) << "the work area does not start at the screen's top";                          \
      ASSERT_EQ(work_.right, GetSystemMetrics(SM_CXSCREEN)) << "the work area is narrower than the screen";   \
      ASSERT_EQ(work_.bottom, GetSystemMetrics(SM_CYSCREEN) - ExpectedTaskbar()) << "no task bar as asked";   \
    }                                                                                                         \
  } while (0)
