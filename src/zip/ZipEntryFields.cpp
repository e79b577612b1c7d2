/*
 * Turns an entry's raw directory fields into Windows values: attribute bits chosen by the host
 * that made the entry, DOS date and time fields, the times of an extended-timestamp extra field,
 * and Unix seconds as a FILETIME. Each function stands alone and keeps no state.
 */
#include "ZipEntryFields.h"

DWORD ZipEntryAttributes(uint16_t versionMadeBy, uint32_t externalAttributes) {
  // The host sits in the high byte of version-made-by; for the other hosts the mode bits tested
  // below lie in the upper 16 bits of the external attributes.
  const unsigned host = versionMadeBy >> 8;
  if (host == 0 || host == 7 || host == 11 || host == 14) {
    return externalAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);
  }
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (externalAttributes & (1u << 30)) attributes |= FILE_ATTRIBUTE_DIRECTORY;  // S_IFDIR
  if (!(externalAttributes & (1u << 23))) attributes |= FILE_ATTRIBUTE_READONLY;  // no S_IWUSR
  return attributes;
}

SYSTEMTIME DosDateTimeToSystemTime(uint16_t dosDate, uint16_t dosTime) {
  // Fields are copied without range checks, so a stored month of 0 stays 0. For example, dosTime
  // 0x6B3C gives hour 13, minute 25 and second 56.
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(dosDate / 512 + 1980);
  time.wMonth = static_cast<WORD>(dosDate / 32 % 16);
  time.wDay = static_cast<WORD>(dosDate % 32);
  time.wHour = static_cast<WORD>(dosTime / 2048);
  time.wMinute = static_cast<WORD>(dosTime / 32 % 64);
  time.wSecond = static_cast<WORD>(2 * (dosTime % 32));
  return time;
}

namespace {
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

ExtendedTimestamp ReadExtendedTimestamp(const unsigned char* extra, size_t size) {
  ExtendedTimestamp times;
  size_t at = 0;
  // A null field, or one too short for a record header, yields no times; only the first UT record
  // found is read.
  while (extra && at + 4 <= size) {
    const uint16_t id = Read16(extra + at);
    const size_t length = Read16(extra + at + 2);
    const unsigned char* data = extra + at + 4;
    if (at + 4 + length > size) break;  // a record running past the field is not trusted
    if (id == 0x5455 && length >= 1) {  // "UT"
      const unsigned flags = data[0];
      size_t offset = 1;
      // The times follow in this order, each only if its flag is set; the
      // central directory's copy usually holds the first one only.
      std::optional<uint32_t>* slots[] = {&times.lastWrite, &times.lastAccess, &times.creation};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit))) continue;
        // A record too short for an announced time stops here, leaving that time and any later
        // ones absent.
        if (offset + 4 > length) break;
        *slots[bit] = Read32(data + offset);
        offset += 4;
      }
      break;
    }
    at += 4 + length;
  }
  return times;
}

FILETIME UnixTimeToFileTime(uint32_t seconds) {
  // FILETIME counts 100 ns ticks from 1601, so the seconds between 1601 and 1970 are added first;
  // even the largest 32-bit input stays well within 64 bits.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11644473600ULL) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}
