/*
 * Tests how CBuffer resizes and copies by reading and setting m_pData, m_nLength and m_nCapacity
 * directly. Filled sizes a buffer and copies in up to its capacity in bytes, and Bytes reads raw
 * storage whatever the length says. Resize changes the capacity, keeps the leading bytes and
 * leaves the length alone. A copy gets its own storage of the whole capacity, with the length cut
 * to fit it.
 */
#include "Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// For example, Filled("hello", 8) gives capacity 8 and length 5, with bytes 5..7 left as Resize
// made them.
CBuffer<unsigned char> Filled(const std::string& bytes, uint32_t capacity) {
  CBuffer<unsigned char> buffer;
  buffer.Resize(capacity);
  const uint32_t length = std::min(capacity, static_cast<uint32_t>(bytes.size()));
  if (length) std::memcpy(buffer.m_pData, bytes.data(), length);
  buffer.m_nLength = length;
  return buffer;
}
// Reads count bytes whatever m_nLength is, so count must not exceed the capacity.
std::string Bytes(const CBuffer<unsigned char>& buffer, uint32_t count) {
  return std::string(reinterpret_cast<const char*>(buffer.m_pData), count);
}
}  // namespace

TEST(Buffer, ResizeKeepsTheFirstBytesAndNotTheLength) {
  CBuffer<unsigned char> buffer = Filled("abcdef", 6);
  unsigned char* const before = buffer.m_pData;
  buffer.Resize(6);  // same size: the storage stays
  EXPECT_EQ(buffer.m_pData, before);

  buffer.Resize(3);
  EXPECT_EQ(buffer.m_nCapacity, 3u);
  EXPECT_EQ(Bytes(buffer, 3), "abc");
  // The length stays 6 above a capacity of 3, because Resize never cuts it.
  EXPECT_EQ(buffer.m_nLength, 6u);

  buffer.Resize(5);
  EXPECT_EQ(buffer.m_nCapacity, 5u);
  EXPECT_EQ(Bytes(buffer, 3), "abc");

  buffer.Resize(0);
  EXPECT_EQ(buffer.m_nCapacity, 0u);
  EXPECT_EQ(buffer.m_pData, nullptr);
}

TEST(Buffer, CopyTakesTheWholeCapacityAndTheLengthThatFits) {
  const CBuffer<unsigned char> source = Filled("hello", 8);
  CBuffer<unsigned char> copy = Filled("old contents", 20);
  copy = source;
  EXPECT_EQ(copy.m_nCapacity, 8u);
  EXPECT_NE(copy.m_pData, source.m_pData);
  // Comparing all 8 bytes, not just the 5 in use, shows the copy takes the whole capacity.
  EXPECT_EQ(Bytes(copy, 8), Bytes(source, 8));
  EXPECT_EQ(copy.m_nLength, 5u);

  // A length beyond the capacity is cut to it.
  CBuffer<unsigned char> odd = Filled("abc", 3);
  // Forces a length past the capacity to show the copy constructor cuts it to 3.
  odd.m_nLength = 10;
  const CBuffer<unsigned char> constructed(odd);
  EXPECT_EQ(constructed.m_nCapacity, 3u);
  EXPECT_EQ(constructed.m_nLength, 3u);
  EXPECT_EQ(Bytes(constructed, 3), "abc");

  // Onto itself: nothing changes.
  CBuffer<unsigned char>& alias = copy;
  unsigned char* const storage = copy.m_pData;
  copy = alias;
  EXPECT_EQ(copy.m_pData, storage);
  EXPECT_EQ(Bytes(copy, 5), "hello");

  // An empty source empties the target.
  copy = CBuffer<unsigned char>();
  EXPECT_EQ(copy.m_nCapacity, 0u);
  EXPECT_EQ(copy.m_pData, nullptr);
  EXPECT_EQ(copy.m_nLength, 0u);
}
