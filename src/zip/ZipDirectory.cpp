#include "ZipDirectory.h"

#include <algorithm>

namespace {
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint64_t kMinizipSearch = 0xFFFF;  // how far back from the end minizip looks for its records

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }
uint64_t U64(const std::string& b, size_t at) { return U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32; }

struct EndFacts {
  uint64_t anchor = 0;  // where the (zip64) end record sits
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// The last place of `signature` among the file's last 65,535 bytes, looked
// for as minizip looks: not in the very first of those bytes, and only
// where all four bytes lie inside the file.
std::optional<uint64_t> FindLastSignature(const ZipByteSource& source, uint64_t fileSize, uint32_t signature) {
  const uint64_t back = std::min<uint64_t>(fileSize, kMinizipSearch);
  if (back <= 4) return std::nullopt;
  std::string bytes;
  if (!source(fileSize - back, static_cast<size_t>(back), bytes)) return std::nullopt;
  for (size_t at = bytes.size() - 4; at >= 1; --at) {
    if (U32(bytes, at) == signature) return fileSize - back + at;
  }
  return std::nullopt;
}

// Where minizip takes the zip64 end record from: the last locator, if it
// names disk 0 of 1 and a zip64 end record where it points. Nothing else
// is looked at, so a locator that fails these leaves the plain end record.
std::optional<uint64_t> FindZip64End(const ZipByteSource& source, uint64_t fileSize) {
  const auto locatorAt = FindLastSignature(source, fileSize, kZip64LocatorSignature);
  std::string locator, signature;
  if (!locatorAt || !source(*locatorAt, kLocatorSize, locator)) return std::nullopt;
  if (U32(locator, 4) != 0 || U32(locator, 16) != 1) return std::nullopt;
  const uint64_t at = U64(locator, 8);
  if (!source(at, 4, signature) || U32(signature, 0) != kZip64EndSignature) return std::nullopt;
  return at;
}

std::optional<EndFacts> ReadZip64End(const ZipByteSource& source, uint64_t at) {
  std::string record;
  if (!source(at, kZip64EndSize, record)) return std::nullopt;
  if (U32(record, 16) != 0 || U32(record, 20) != 0 || U64(record, 24) != U64(record, 32)) return std::nullopt;
  return EndFacts{at, U64(record, 32), U64(record, 40), U64(record, 48)};
}

std::optional<EndFacts> ReadPlainEnd(const ZipByteSource& source, uint64_t at) {
  std::string end;
  if (!source(at, kEndSize, end)) return std::nullopt;
  if (U16(end, 4) != 0 || U16(end, 6) != 0 || U16(end, 8) != U16(end, 10)) return std::nullopt;
  return EndFacts{at, U16(end, 10), U32(end, 12), U32(end, 16)};
}

// The directory minizip reads (so that what is checked here is what it
// extracts): the zip64 one whenever its locator leads to it, otherwise the
// plain one. An archive whose plain end record describes another directory
// than the zip64 one carries two lists of entries; it is refused.
std::optional<EndFacts> ReadEnd(const ZipByteSource& source, uint64_t fileSize) {
  const auto plainAt = FindLastSignature(source, fileSize, kEndSignature);
  const auto zip64At = FindZip64End(source, fileSize);
  if (!zip64At) return plainAt ? ReadPlainEnd(source, *plainAt) : std::nullopt;
  const auto facts = ReadZip64End(source, *zip64At);
  if (!facts || !plainAt) return facts;
  std::string plain;
  if (!source(*plainAt, kEndSize, plain)) return facts;
  const uint16_t count = U16(plain, 10);
  const uint32_t size = U32(plain, 12), offset = U32(plain, 16);
  const bool agrees = (count == 0xFFFF || count == facts->count) && (size == 0xFFFFFFFF || size == facts->size) &&
                      (offset == 0xFFFFFFFF || offset == facts->offset);
  if (!agrees) return std::nullopt;
  return facts;
}

// The zip64 extra field replaces the 32-bit values that are all ones, in order.
void ApplyZip64Extra(const std::string& extra, bool wideUncompressed, ZipCentralRecord& record) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = U16(extra, at);
    const size_t size = U16(extra, at + 2);
    const size_t body = at + 4;
    if (body + size > extra.size()) return;
    if (id == 0x0001) {
      size_t field = body;
      if (wideUncompressed) field += 8;
      if (record.compressedSize == 0xFFFFFFFF && field + 8 <= body + size) {
        record.compressedSize = U64(extra, field);
        field += 8;
      }
      if (record.localOffset == 0xFFFFFFFF && field + 8 <= body + size) record.localOffset = U64(extra, field);
      return;
    }
    at = body + size;
  }
}
struct DataSpanFacts {
  std::string localName;
  uint64_t start = 0;
  uint64_t end = 0;  // just past the entry's data (a data descriptor after it not counted)
};

std::optional<DataSpanFacts> DataSpan(const ZipByteSource& source, const ZipCentralRecord& record) {
  std::string header;
  if (!source(record.localOffset, kLocalSize, header) || U32(header, 0) != kLocalSignature) return std::nullopt;
  const size_t nameSize = U16(header, 26), extraSize = U16(header, 28);
  DataSpanFacts facts;
  if (!source(record.localOffset + kLocalSize, nameSize, facts.localName)) return std::nullopt;
  const uint64_t dataStart = record.localOffset + kLocalSize + nameSize + extraSize;
  if (record.compressedSize > UINT64_MAX - dataStart) return std::nullopt;
  facts.start = dataStart;
  facts.end = dataStart + record.compressedSize;
  return facts;
}
}  // namespace

std::optional<ZipCentralDirectory> ReadZipCentralDirectory(const ZipByteSource& source, uint64_t fileSize) {
  const auto end = ReadEnd(source, fileSize);
  if (!end || end->offset > end->anchor || end->size > end->anchor - end->offset) return std::nullopt;
  // Data written before the archive (a self-extractor's program) shifts every offset.
  const uint64_t shift = end->anchor - end->offset - end->size;
  // Every record takes at least its fixed part: a count the directory cannot hold is a lie.
  if (end->count > end->size / kCentralSize) return std::nullopt;

  std::string bytes;
  if (!source(end->offset + shift, static_cast<size_t>(end->size), bytes)) return std::nullopt;
  ZipCentralDirectory directory;
  directory.start = end->offset + shift;
  directory.records.reserve(static_cast<size_t>(end->count));
  size_t at = 0;
  for (uint64_t i = 0; i < end->count; ++i) {
    if (at + kCentralSize > bytes.size() || U32(bytes, at) != kCentralSignature) return std::nullopt;
    const size_t nameSize = U16(bytes, at + 28), extraSize = U16(bytes, at + 30), commentSize = U16(bytes, at + 32);
    const size_t next = at + kCentralSize + nameSize + extraSize + commentSize;
    if (next > bytes.size()) return std::nullopt;
    ZipCentralRecord record;
    record.flags = U16(bytes, at + 8);
    record.method = U16(bytes, at + 10);
    record.compressedSize = U32(bytes, at + 20);
    record.localOffset = U32(bytes, at + 42);
    record.centralOffset = end->offset + at;
    record.name = bytes.substr(at + kCentralSize, nameSize);
    ApplyZip64Extra(bytes.substr(at + kCentralSize + nameSize, extraSize), U32(bytes, at + 24) == 0xFFFFFFFF,
                    record);
    if (record.localOffset > UINT64_MAX - shift) return std::nullopt;
    record.localOffset += shift;
    directory.records.push_back(std::move(record));
    at = next;
  }
  directory.byOffset.reserve(directory.records.size());
  for (size_t i = 0; i < directory.records.size(); ++i)
    directory.byOffset.emplace_back(directory.records[i].localOffset, i);
  std::sort(directory.byOffset.begin(), directory.byOffset.end());
  return directory;
}

LocalHeaderCheck CheckZipLocalHeader(const ZipByteSource& source, const ZipCentralDirectory& directory, size_t index) {
  const ZipCentralRecord& record = directory.records.at(index);
  const auto span = DataSpan(source, record);
  if (!span) return LocalHeaderCheck::kUnreadable;
  if (span->localName != record.name) return LocalHeaderCheck::kNameDiffers;

  const auto& order = directory.byOffset;
  const auto at = std::lower_bound(order.begin(), order.end(), std::make_pair(record.localOffset, index));
  const auto next = at + 1;
  const bool sharedHeader = (next != order.end() && next->first == record.localOffset) ||
                            (at != order.begin() && (at - 1)->first == record.localOffset);
  if (sharedHeader) return LocalHeaderCheck::kOverlaps;
  const uint64_t limit = next == order.end() ? directory.start : next->first;
  if (span->end > limit) return LocalHeaderCheck::kOverlaps;
  if (at != order.begin()) {
    const auto before = DataSpan(source, directory.records[(at - 1)->second]);
    if (before && before->end > record.localOffset) return LocalHeaderCheck::kOverlaps;
  }
  return LocalHeaderCheck::kOk;
}

std::optional<uint64_t> ZipDataStart(const ZipByteSource& source, const ZipCentralRecord& record) {
  const auto span = DataSpan(source, record);
  if (!span) return std::nullopt;
  return span->start;
}
