/*
 * Reads a Windows program's file version from its VS_VERSIONINFO resource, either out of the raw
 * bytes of a PE file or from this process's own loaded image. VersionOfImage walks the DOS and PE
 * headers through a caller-given ReadAt and builds the section table. It then descends the
 * resource tree through ImageReader, which turns image addresses into file offsets, and FindEntry,
 * which picks one directory entry per level. Both routes end in ParseVersionResource, which checks
 * the block's layout before taking the four version parts.
 */
#include "VersionBlock.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kFixedInfoBytes = 52;           // VS_FIXEDFILEINFO
constexpr uint32_t kLongestVersionBlock = 64 * 1024;
constexpr uint16_t kMostSections = 96;           // the PE format's own limit
constexpr uint32_t kMostEntries = 4096;          // entries looked at in one resource directory
constexpr uint32_t kResourceDirectoryIndex = 2;  // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr uint32_t kVersionType = 16;            // RT_VERSION
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint32_t kNamedBit = 0x80000000;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// One section header's mapping: image addresses virtualAddress up to virtualAddress+span come from
// the file at rawOffset, but only the first rawSize bytes of them exist in the file.
struct Section {
  uint32_t virtualAddress;
  uint32_t span;  // the larger of its virtual and raw sizes
  uint32_t rawSize;
  uint32_t rawOffset;
};

// Reads through the sections' table: an address in the loaded image (RVA)
// to the bytes of the file that hold it.
class ImageReader {
 public:
  ImageReader(const ReadAt& read, std::vector<Section> sections) : m_read(read), m_sections(std::move(sections)) {}

  // Uses the first section whose span holds rva, so a read that starts in a section but runs past
  // its rawSize fails instead of spilling into other bytes; e.g. rawSize 0x200 with within 0x1F0
  // allows size 16 but not 17.
  bool ReadRva(uint32_t rva, void* into, uint32_t size) const {
    for (const Section& s : m_sections) {
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.span) continue;
      const uint64_t within = rva - s.virtualAddress;
      if (within + size > s.rawSize) return false;  // past the bytes the file holds for it
      return m_read(uint64_t{s.rawOffset} + within, into, size);
    }
    return false;
  }

 private:
  const ReadAt& m_read;
  std::vector<Section> m_sections;
};

// The entry of a resource directory (at `directory`, relative to the
// resource tree's start) with the numeric id `id`, or its first entry.
std::optional<uint32_t> FindEntry(const ImageReader& image, uint32_t tree, uint32_t directory,
                                  std::optional<uint32_t> id) {
  // The directory header is 16 bytes; its counts of named entries (offset 12) and id entries
  // (offset 14) say how many 8-byte entries follow it, named ones first.
  uint8_t header[16];
  if (!image.ReadRva(tree + directory, header, sizeof(header))) return std::nullopt;
  const uint32_t named = U16(header + 12);
  const uint32_t total = std::min<uint32_t>(named + U16(header + 14), kMostEntries);
  for (uint32_t i = 0; i < total; ++i) {
    uint8_t entry[8];
    if (!image.ReadRva(tree + directory + 16 + i * 8, entry, sizeof(entry))) return std::nullopt;
    const uint32_t name = U32(entry);
    // With no id the first entry is taken, named or not; otherwise only an id entry equal to id
    // matches. The entry's second word is returned as is, its high bit telling a subdirectory from
    // a data entry.
    if (!id || (!(name & kNamedBit) && name == *id)) return U32(entry + 4);
  }
  return std::nullopt;
}
}  // namespace

std::optional<ClientVersion> ParseVersionResource(std::span<const uint8_t> block) {
  // wLength, wValueLength, wType, the key L"VS_VERSION_INFO" with its
  // terminator, padding to 32 bits, then VS_FIXEDFILEINFO.
  static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
  constexpr size_t kKeyAt = 6;
  // kKey is 16 char16_t with its terminator, 32 bytes, so the key ends at 38 and rounding up to a
  // multiple of 4 puts the fixed part at 40; the block must then hold at least 92 bytes.
  constexpr size_t kFixedAt = (kKeyAt + sizeof(kKey) + 3) & ~size_t{3};
  if (block.size() < kFixedAt + kFixedInfoBytes) return std::nullopt;
  const uint8_t* bytes = block.data();
  if (U16(bytes) < kFixedAt + kFixedInfoBytes || U16(bytes + 2) < kFixedInfoBytes) return std::nullopt;
  for (size_t i = 0; i < std::size(kKey); ++i) {
    if (U16(bytes + kKeyAt + 2 * i) != kKey[i]) return std::nullopt;
  }
  const uint8_t* fixed = bytes + kFixedAt;
  if (U32(fixed) != kFixedInfoSignature) return std::nullopt;
  // dwFileVersionMS and dwFileVersionLS each hold two 16-bit parts, high half first: MS 0x00020005
  // and LS 0x00010003 give 2.5.1.3.
  const uint32_t ms = U32(fixed + 8);
  const uint32_t ls = U32(fixed + 12);
  return ClientVersion{{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms & 0xFFFF),
                        static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls & 0xFFFF)}};
}

std::optional<ClientVersion> VersionOfImage(const ReadAt& read) {
  uint8_t dos[64];
  if (!read(0, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  const uint64_t nt = U32(dos + 0x3C);
  uint8_t headers[24];  // "PE\0\0" and the file header
  if (!read(nt, headers, sizeof(headers)) || U32(headers) != 0x00004550) return std::nullopt;
  const uint16_t sectionCount = U16(headers + 6);
  const uint16_t optionalSize = U16(headers + 20);
  if (sectionCount == 0 || sectionCount > kMostSections) return std::nullopt;

  const uint64_t optional = nt + sizeof(headers);
  uint8_t magic[2];
  if (!read(optional, magic, sizeof(magic))) return std::nullopt;
  size_t countAt = 0;
  switch (U16(magic)) {
    // NumberOfRvaAndSizes lies at 92 in a PE32 optional header and at 108 in a PE32+ one; the
    // 8-byte data directories follow it, so the resource entry starts at 112 or 128 and the header
    // must reach 120 or 136.
    case 0x10B: countAt = 92; break;   // PE32
    case 0x20B: countAt = 108; break;  // PE32+
    default: return std::nullopt;
  }
  const size_t directoryAt = countAt + 4 + kResourceDirectoryIndex * 8;
  if (optionalSize < directoryAt + 8) return std::nullopt;
  uint8_t count[4];
  uint8_t directory[8];
  if (!read(optional + countAt, count, sizeof(count)) || U32(count) <= kResourceDirectoryIndex ||
      !read(optional + directoryAt, directory, sizeof(directory))) {
    return std::nullopt;
  }
  const uint32_t tree = U32(directory);
  if (tree == 0 || U32(directory + 4) == 0) return std::nullopt;  // no resources

  std::vector<Section> sections;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    uint8_t header[40];
    // Section headers follow the optional header, 40 bytes each: VirtualSize at 8, VirtualAddress
    // at 12, SizeOfRawData at 16, PointerToRawData at 20.
    if (!read(optional + optionalSize + uint64_t{i} * 40, header, sizeof(header))) return std::nullopt;
    sections.push_back(Section{U32(header + 12), std::max(U32(header + 8), U32(header + 16)), U32(header + 16),
                               U32(header + 20)});
  }
  const ImageReader image(read, std::move(sections));

  // Type RT_VERSION, then its first name and its first language: a data entry.
  const std::optional<uint32_t> type = FindEntry(image, tree, 0, kVersionType);
  // Each level must lead to a subdirectory until the language level, which must lead to a data
  // entry; clearing the high bit leaves an offset from tree.
  if (!type || !(*type & kSubdirectoryBit)) return std::nullopt;
  const std::optional<uint32_t> name = FindEntry(image, tree, *type & ~kSubdirectoryBit, std::nullopt);
  if (!name || !(*name & kSubdirectoryBit)) return std::nullopt;
  const std::optional<uint32_t> language = FindEntry(image, tree, *name & ~kSubdirectoryBit, std::nullopt);
  if (!language || (*language & kSubdirectoryBit)) return std::nullopt;
  uint8_t data[16];
  if (!image.ReadRva(tree + *language, data, sizeof(data))) return std::nullopt;
  // A data entry's first word is the RVA of the block itself, not an offset from tree, so the
  // block is read at U32(data) directly; its second word is the size.
  const uint32_t size = U32(data + 4);
  if (size == 0 || size > kLongestVersionBlock) return std::nullopt;
  std::vector<uint8_t> block(size);
  if (!image.ReadRva(U32(data), block.data(), size)) return std::nullopt;
  return ParseVersionResource(block);
}

std::optional<ClientVersion> VersionOfOpenFile(HANDLE file) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length)) return std::nullopt;
  const uint64_t fileSize = static_cast<uint64_t>(length.QuadPart);
  return VersionOfImage([&](uint64_t offset, void* into, size_t size) {
    // Two comparisons, so offset + size cannot overflow: a 1000-byte file allows offset 990 with
    // size 10 but not 11. The OVERLAPPED carries the offset, so the handle's current position does
    // not matter.
    if (offset > fileSize || size > fileSize - offset) return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, into, static_cast<DWORD>(size), &got, &at) && got == size;
  });
}

std::optional<ClientVersion> RunningImageVersion() {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(self, found);
  const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!bytes) return std::nullopt;
  return ParseVersionResource(std::span<const uint8_t>(bytes, SizeofResource(self, found)));
}
