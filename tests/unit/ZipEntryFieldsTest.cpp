/*
 * Checks the zip entry field decoders against hand-built inputs: external attributes mapped by
 * host system, a DOS date and time, the extended timestamp inside an extra field, and Unix seconds
 * turned into a FILETIME. The helpers build extra-field bytes little-endian, so each case spells
 * out its record layout.
 */
#include "ZipEntryFields.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZipEntryFields, AttributesByHostSystem) {
  struct Case {
    uint16_t versionMadeBy;
    // For Unix hosts the mode sits in the upper 16 bits: 0100444 lacks the owner write bit 0200
    // and comes out read-only, while 0100644 has that bit.
    uint32_t external;
    DWORD expected;
  };
  // The high byte of versionMadeBy picks the host. For DOS-like hosts, 0x21 is read-only 0x01 plus
  // archive 0x20, and 0xC0 holds only unmapped bits, so it gives 0. In 0x81A40020 the upper half
  // is ignored, which leaves archive.
  const Case cases[] = {
      // DOS, Macintosh, NTFS and VFAT hosts: the low byte, without unknown bits.
      {0x0014, 0x21, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {0x0714, 0x16, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY},
      {0x0B14, 0xC0, 0},
      {0x0E14, 0x81A40020, FILE_ATTRIBUTE_ARCHIVE},
      // Unix and the rest: the mode bits.
      {0x031E, 0100644u << 16, FILE_ATTRIBUTE_ARCHIVE},
      {0x031E, 0100444u << 16, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {0x031E, (040755u << 16) | 0x10, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY},
      {0x0A14, 0x27, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
  };
  // Streaming the version in hex names the host of a failing case.
  for (const Case& c : cases)
    EXPECT_EQ(ZipEntryAttributes(c.versionMadeBy, c.external), c.expected) << std::hex << c.versionMadeBy;
}

TEST(ZipEntryFields, DosDateAndTime) {
  // 2019-01-02 03:04:06
  const uint16_t date = (2019 - 1980) << 9 | 1 << 5 | 2;
  // Seconds are stored halved in the low five bits, so 3 decodes to 6. The date packs years since
  // 1980 from bit 9, the month from bit 5 and the day in the low bits.
  const uint16_t time = 3 << 11 | 4 << 5 | 3;
  const SYSTEMTIME t = DosDateTimeToSystemTime(date, time);
  EXPECT_EQ(t.wYear, 2019);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 2);
  EXPECT_EQ(t.wHour, 3);
  EXPECT_EQ(t.wMinute, 4);
  EXPECT_EQ(t.wSecond, 6);
}

namespace {
void Put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// An extra-field record: a 16-bit id, a 16-bit body length, then the body.
std::vector<unsigned char> Record(unsigned id, std::vector<unsigned char> body) {
  std::vector<unsigned char> out;
  Put16(out, id);
  Put16(out, static_cast<unsigned>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
std::vector<unsigned char> UtBody(unsigned flags, std::vector<uint32_t> times) {
  std::vector<unsigned char> body{static_cast<unsigned char>(flags)};
  for (uint32_t t : times) Put32(body, t);
  return body;
}
}  // namespace

TEST(ZipEntryFields, ExtendedTimestampIsReadWithinItsRecord) {
  // All three times, after another record.
  std::vector<unsigned char> extra = Record(0x7875, {1, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0});
  // Flags 7 set bits 0, 1 and 2, so the three times are read in write, access, creation order.
  const auto ut = Record(0x5455, UtBody(7, {1000, 2000, 3000}));
  extra.insert(extra.end(), ut.begin(), ut.end());
  ExtendedTimestamp times = ReadExtendedTimestamp(extra.data(), extra.size());
  EXPECT_EQ(times.lastWrite, 1000u);
  EXPECT_EQ(times.lastAccess, 2000u);
  EXPECT_EQ(times.creation, 3000u);

  // Flags announce three, the record (as in a central directory) holds one.
  extra = Record(0x5455, UtBody(7, {1000}));
  // A reader trusting the flags past the 5-byte body would take these nines as the access and
  // creation times.
  const auto next = Record(0x1234, {9, 9, 9, 9, 9, 9, 9, 9});
  extra.insert(extra.end(), next.begin(), next.end());
  times = ReadExtendedTimestamp(extra.data(), extra.size());
  EXPECT_EQ(times.lastWrite, 1000u);
  EXPECT_FALSE(times.lastAccess);
  EXPECT_FALSE(times.creation);

  // Only the access time.
  extra = Record(0x5455, UtBody(2, {2000}));
  times = ReadExtendedTimestamp(extra.data(), extra.size());
  EXPECT_FALSE(times.lastWrite);
  EXPECT_EQ(times.lastAccess, 2000u);

  // A record that claims more than the field holds is ignored.
  extra = Record(0x5455, UtBody(1, {1000}));
  // Byte 2 is the low byte of the length, and 40 exceeds the 5 body bytes present.
  extra[2] = 40;
  times = ReadExtendedTimestamp(extra.data(), extra.size());
  EXPECT_FALSE(times.lastWrite);

  // A record longer than 255 bytes before the "UT" one is skipped whole.
  extra = Record(0x0001, std::vector<unsigned char>(300, 0x55));
  extra.insert(extra.end(), ut.begin(), ut.end());
  times = ReadExtendedTimestamp(extra.data(), extra.size());
  EXPECT_EQ(times.lastWrite, 1000u);
}

TEST(ZipEntryFields, UnixTimeToFileTime) {
  SYSTEMTIME t = {};
  // 1600000000 seconds after 1970 is 2020-09-13 12:26:40 UTC.
  const FILETIME f = UnixTimeToFileTime(1600000001);
  ASSERT_TRUE(FileTimeToSystemTime(&f, &t));
  EXPECT_EQ(t.wYear, 2020);
  EXPECT_EQ(t.wMonth, 9);
  EXPECT_EQ(t.wDay, 13);
  EXPECT_EQ(t.wHour, 12);
  EXPECT_EQ(t.wMinute, 26);
  EXPECT_EQ(t.wSecond, 41);
}
