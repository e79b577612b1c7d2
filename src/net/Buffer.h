#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A growable buffer of plain values (bytes, in practice). Capacity and
// length are separate: Resize changes what is allocated and keeps the
// length, which the owner sets when it fills the buffer.
template <typename T>
class CBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "CBuffer holds plain values");

 public:
  CBuffer() = default;
  CBuffer(const CBuffer& other) { CopyFrom(other); }
  CBuffer& operator=(const CBuffer& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  virtual ~CBuffer() { delete[] m_pData; }

  // Reallocates to n elements, keeping the first min(old capacity, n).
  // Resizing to 0 frees the storage.
  void Resize(uint32_t n) {
    if (n == m_nCapacity) return;
    T* fresh = n ? new T[n]() : nullptr;
    if (m_pData && fresh) std::memcpy(fresh, m_pData, std::min(m_nCapacity, n) * sizeof(T));
    delete[] m_pData;
    m_pData = fresh;
    m_nCapacity = n;
  }

  uint32_t m_nCapacity = 0;
  T* m_pData = nullptr;
  uint32_t m_nLength = 0;

 private:
  // The copy takes the source's whole capacity and as much of its length as fits.
  void CopyFrom(const CBuffer& other) {
    delete[] m_pData;
    m_pData = nullptr;
    m_nCapacity = 0;
    // An empty source leaves an empty copy; the old length must not outlive the storage.
    m_nLength = 0;
    if (other.m_nCapacity == 0) return;
    Resize(other.m_nCapacity);
    std::memcpy(m_pData, other.m_pData, m_nCapacity * sizeof(T));
    m_nLength = std::min(m_nCapacity, other.m_nLength);
  }
};
