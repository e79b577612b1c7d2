/*
 * Builds a ZIP archive in memory with stored, uncompressed data, and with options for making
 * archives whose headers disagree. For each entry it writes a local header and the data, noting
 * the entry's offset. After the entries come an optional extra central directory with its own
 * zip64 end record, the real central directory, an optional zip64 end record with an overriding
 * count, and the classic end record. The prefix is added last.
 */
#include "ZipBuilder.h"

namespace {
// Written little-endian, the byte order ZIP fields use.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    // This is a bitwise CRC-32. 0u - (crc & 1) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is XORed in only after a 1 bit is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

constexpr uint32_t kDosTime = 0x50210000;  // 2020-01-01 00:00

// A zip64 end record for a directory of `count` entries, `size` bytes at
// `start`, and the locator that points at it.
void PutZip64End(std::string& out, uint64_t count, uint64_t size, uint64_t start) {
  const uint64_t zip64End = out.size();
  Put32(out, 0x06064b50);
  // The record's size excluding the first 12 bytes: 56 bytes of fixed fields minus 12.
  Put64(out, 44);
  Put16(out, 45);
  Put16(out, 45);
  Put32(out, 0);
  Put32(out, 0);
  Put64(out, count);
  Put64(out, count);
  Put64(out, size);
  Put64(out, start);
  // The zip64 locator follows at once and points back at the record's offset. The 1 is the total
  // disk count.
  Put32(out, 0x07064b50);
  Put32(out, 0);
  Put64(out, zip64End);
  Put32(out, 1);
}
}  // namespace

std::string BuildZip(const std::vector<ZipBuilderEntry>& entries, const ZipBuilderOptions& options) {
  std::string out;
  std::vector<uint32_t> offsets;
  for (const ZipBuilderEntry& entry : entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // localName and localMethod let the local header disagree with the central directory.
    const std::string& localName = entry.localName ? *entry.localName : entry.name;
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, entry.flags);
    Put16(out, entry.localMethod ? *entry.localMethod : entry.method);
    Put32(out, kDosTime);
    Put32(out, Crc32(entry.data));
    // Both sizes equal the data length, because the data is stored exactly as given, whatever
    // method is named.
    Put32(out, static_cast<uint32_t>(entry.data.size()));
    Put32(out, static_cast<uint32_t>(entry.data.size()));
    Put16(out, static_cast<uint32_t>(localName.size()));
    Put16(out, 0);
    out += localName;
    out += entry.data;
  }
  const auto writeDirectory = [&](const std::vector<ZipBuilderEntry>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      const ZipBuilderEntry& entry = records[i];
      Put32(out, 0x02014b50);
      Put16(out, 20);  // made by MS-DOS
      Put16(out, 20);
      Put16(out, entry.flags);
      Put16(out, entry.method);
      Put32(out, kDosTime);
      Put32(out, Crc32(entry.data));
      // compressedSize overrides only the directory's copy of the size.
      Put32(out, static_cast<uint32_t>(entry.compressedSize ? *entry.compressedSize : entry.data.size()));
      Put32(out, static_cast<uint32_t>(entry.data.size()));
      Put16(out, static_cast<uint32_t>(entry.name.size()));
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0);
      Put32(out, 0x20);  // archive
      // headerAt gives a raw offset. headerOf aims the record at another entry's local header, and
      // offsets.at throws when that index is out of range. Otherwise the record points at its own
      // entry.
      Put32(out, entry.headerAt ? *entry.headerAt : offsets.at(entry.headerOf ? *entry.headerOf : i));
      out += entry.name;
    }
  };
  // The extra directory comes before the real one and has its own zip64 end record. A reader that
  // follows the zip64 data would therefore see different entries from one that reads the classic
  // end record.
  if (!options.zip64Directory.empty()) {
    const uint64_t secondStart = out.size();
    writeDirectory(options.zip64Directory);
    PutZip64End(out, options.zip64Directory.size(), out.size() - secondStart, secondStart);
  }
  const uint64_t directoryStart = out.size();
  writeDirectory(entries);
  const uint64_t directorySize = out.size() - directoryStart;
  uint64_t count = entries.size();
  if (options.zip64Count) {
    count = *options.zip64Count;
    PutZip64End(out, count, directorySize, directoryStart);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // With zip64Count set, the classic record carries 0xFFFF, the marker that sends readers to the
  // zip64 count.
  const uint32_t shortCount = options.zip64Count ? 0xFFFF : static_cast<uint32_t>(count);
  Put16(out, shortCount);
  Put16(out, shortCount);
  Put32(out, static_cast<uint32_t>(directorySize));
  Put32(out, static_cast<uint32_t>(directoryStart));
  Put16(out, 0);
  // Prepending at the end leaves every stored offset measured from the archive's start: a 100-byte
  // prefix moves all records by 100 bytes, while their offsets stay as written.
  return options.prefix + out;
}
