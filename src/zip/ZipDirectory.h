#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The archive's own directory, read without minizip: the central records in
// their order and where each entry's local header sits. minizip trusts the
// local headers; this is what lets the extraction layer check them.

// Reads `size` bytes at `offset` of the archive into `out`; false when the
// archive does not hold them.
using ZipByteSource = std::function<bool(uint64_t offset, size_t size, std::string& out)>;

struct ZipCentralRecord {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint64_t compressedSize = 0;
  uint64_t localOffset = 0;  // from the start of the file (data before the archive counted)
  uint64_t centralOffset = 0;  // where the record sits, as the end record counts (data before the archive not counted)
  std::string name;          // the stored bytes, undecoded
};

struct ZipCentralDirectory {
  uint64_t start = 0;  // where the directory begins; no entry's data reaches past it
  std::vector<ZipCentralRecord> records;
  // (localOffset, record index) of every record, ascending.
  std::vector<std::pair<uint64_t, size_t>> byOffset;
};

// The directory minizip reads: the zip64 one when the last zip64 locator
// leads to a zip64 end record, otherwise the one of the last plain end
// record. Nothing when no end record is found, when the plain end record
// describes another directory than the zip64 one (two lists of entries),
// or when the directory does not hold the number of records announced.
std::optional<ZipCentralDirectory> ReadZipCentralDirectory(const ZipByteSource& source, uint64_t fileSize);

enum class LocalHeaderCheck { kOk, kUnreadable, kNameDiffers, kOverlaps };

// Checks entry `index` against its local header: the header is there and
// names the same file as the directory; the entry shares its header with no
// other record, its data ends before the next entry (or the directory)
// begins, and the entry before it ends before it begins.
LocalHeaderCheck CheckZipLocalHeader(const ZipByteSource& source, const ZipCentralDirectory& directory, size_t index);

// Where the entry's data begins, as its local header places it.
std::optional<uint64_t> ZipDataStart(const ZipByteSource& source, const ZipCentralRecord& record);
