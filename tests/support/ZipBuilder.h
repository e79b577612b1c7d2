#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes small archives byte by byte, so a test can make the ones no tool
// would: other methods, unflagged names, local headers that disagree with
// the directory, entries sharing data, directories that claim too much.
struct ZipBuilderEntry {
  std::string name;                      // bytes, as stored in the directory
  std::string data;                      // as stored; its CRC and size are the entry's
  uint16_t method = 0;                   // 0 stored, 12 bzip2, ...
  uint16_t flags = 0;                    // 0x800: the name is UTF-8
  std::optional<std::string> localName;  // when the local header names something else
  std::optional<uint16_t> localMethod;   // when the local header gives another method
  std::optional<size_t> headerOf;        // point the directory at an earlier entry's local header
  std::optional<uint32_t> headerAt;      // point the directory at this offset instead
  std::optional<uint64_t> compressedSize;  // when the directory claims another size than the data's
};

struct ZipBuilderOptions {
  // A zip64 end record that announces this many entries.
  std::optional<uint64_t> zip64Count;
  // Bytes before the archive whose offsets do not count them, as when a
  // program is put in front of a finished archive.
  std::string prefix;
  // A second directory, described by a zip64 end record and its locator,
  // written between the entries and the first directory; the plain end
  // record still describes the first. Its records point at the local
  // headers of the entries (headerOf, else the entry in the same place);
  // the sizes and CRC come from their own data.
  std::vector<ZipBuilderEntry> zip64Directory;

};

std::string BuildZip(const std::vector<ZipBuilderEntry>& entries, const ZipBuilderOptions& options = {});
