/*
 * Move-only owner of one WinINet handle: the handle is closed on destruction, on Close, or before
 * another is taken by move assignment. A moved-from object holds null, so each handle is closed
 * once.
 */
#pragma once

#include <windows.h>
#include <wininet.h>

// Owns one WinINet handle (session, connection or request).
class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : m_handle(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  InternetHandle(InternetHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    // Assigning an object to itself is skipped, since Close would otherwise drop the handle it is
    // about to keep.
    if (this != &other) {
      Close();
      m_handle = other.m_handle;
      other.m_handle = nullptr;
    }
    return *this;
  }
  ~InternetHandle() { Close(); }

  HINTERNET Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void Close() {
    if (m_handle) InternetCloseHandle(m_handle);
    m_handle = nullptr;
  }

 private:
  HINTERNET m_handle = nullptr;
};
