#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// Windows file attributes of an entry. For the hosts that store DOS
// attributes (0 MS-DOS, 7 Macintosh, 11 NTFS, 14 VFAT) they come from the
// low byte; for the others (Unix and the rest) the mode bits decide:
// directory from S_IFDIR, read-only when the owner may not write, archive
// always.
DWORD ZipEntryAttributes(uint16_t versionMadeBy, uint32_t externalAttributes);

// The fields of an MS-DOS date and time (two-second resolution).
SYSTEMTIME DosDateTimeToSystemTime(uint16_t dosDate, uint16_t dosTime);

// Times from the extended-timestamp ("UT") extra field, in seconds since
// 1970-01-01 UTC. A time the flags announce but the record does not hold
// is absent.
struct ExtendedTimestamp {
  std::optional<uint32_t> lastWrite;
  std::optional<uint32_t> lastAccess;
  std::optional<uint32_t> creation;
};
ExtendedTimestamp ReadExtendedTimestamp(const unsigned char* extra, size_t size);

FILETIME UnixTimeToFileTime(uint32_t seconds);
