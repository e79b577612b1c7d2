#pragma once

#include <windows.h>

// A kernel object's handle with one owner: closed once, when the owner ends
// or resets it, never copied, handed on only by moving. The one place in the
// client that closes such handles.
//
// The system answers "no handle" two ways: CreateFile, FindFirstChangeNotification
// and the snapshots return INVALID_HANDLE_VALUE, the other creating calls
// null. Both count as empty here and are held as null, so `if (handle)` and
// Get() read the same for every kind. (INVALID_HANDLE_VALUE is also the value
// of GetCurrentProcess(), a pseudo handle that is never closed: it is never
// held here either.)
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : m_handle(Normal(handle)) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  // The handle, still owned here; null when empty.
  HANDLE Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

  // Closes what is held (if anything) and holds `handle` instead.
  void Reset(HANDLE handle = nullptr);
  // Gives the handle up unclosed, for a caller that hands it to the system
  // or to an owner of another kind; empty afterwards.
  HANDLE Release() {
    HANDLE handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  static HANDLE Normal(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

  HANDLE m_handle = nullptr;
};
