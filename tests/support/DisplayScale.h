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
