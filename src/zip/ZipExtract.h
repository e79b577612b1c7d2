#pragma once

#include <cstdint>
#include <string>

// How much an archive may unpack to. The defaults are generous for the
// plugin package, which holds one library.
struct ZipExtractLimits {
  uint64_t maxEntries = 65536;
  uint64_t maxTotalBytes = 64ull << 20;
};

struct ZipExtractResult {
  bool complete = false;     // every entry was written
  int entries = 0;           // in the archive (0 when it could not be read)
  int written = 0;           // files and folders now in place
  uint32_t firstError = 0;   // the layer's code (ZipResult) for the first entry that failed, or why nothing was
};

// Extracts every entry of the archive into `folder` (created with its
// parents when missing). A damaged or unusable entry does not stop the
// others, but nothing is written past the limits: an archive with more
// entries than allowed is refused whole, and extraction stops at the entry
// that would go past the size limit. It also stops when the archive itself
// can no longer be read.
ZipExtractResult ExtractZipToFolder(const std::wstring& folder, const std::wstring& archivePath,
                                    const ZipExtractLimits& limits = {});
