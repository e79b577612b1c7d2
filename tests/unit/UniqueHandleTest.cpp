// The owning handle: each handle closed exactly once, by its last owner.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "UniqueHandle.h"

namespace {
// Whether `handle` still names an open object of this process.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }
}  // namespace

TEST(UniqueHandle, ClosesOnceWhenItsOwnerEnds) {
  HANDLE raw = NewEvent();
  ASSERT_NE(raw, nullptr);
  {
    UniqueHandle owner(raw);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.Get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Reset closes the old one and keeps the new one; Release closes nothing.
  HANDLE first = NewEvent(), second = NewEvent();
  UniqueHandle owner(first);
  owner.Reset(second);
  EXPECT_FALSE(IsOpen(first));
  EXPECT_TRUE(IsOpen(second));
  owner.Reset(second);  // the same handle again is kept, not closed
  EXPECT_TRUE(IsOpen(second));
  HANDLE released = owner.Release();
  EXPECT_FALSE(owner);
  owner.Reset();
  EXPECT_TRUE(IsOpen(released));
  CloseHandle(released);
}

TEST(UniqueHandle, MovingHandsOverWithoutClosing) {
  HANDLE a = NewEvent(), b = NewEvent();
  UniqueHandle first(a);
  UniqueHandle second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.Get(), a);
  EXPECT_TRUE(IsOpen(a));

  UniqueHandle third(b);
  third = std::move(second);  // b, held before, is closed; a goes on
  EXPECT_FALSE(IsOpen(b));
  EXPECT_TRUE(IsOpen(a));
  EXPECT_EQ(third.Get(), a);
  third = std::move(third);  // to itself: nothing changes
  EXPECT_TRUE(IsOpen(a));
  { UniqueHandle last(std::move(third)); }
  EXPECT_FALSE(IsOpen(a));
}

TEST(UniqueHandle, BothWaysOfSayingNoHandleAreEmpty) {
  for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    UniqueHandle owner(none);
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.Get(), nullptr);
  }
  // A failed CreateFile reads as empty, and nothing is closed for it: the
  // current process's pseudo handle (the same value) still works afterwards.
  {
    UniqueHandle file(CreateFileW(L"C:\\no-such-folder-here\\x.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    EXPECT_FALSE(file);
  }
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}
