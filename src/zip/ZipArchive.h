#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A small extraction layer over minizip's unzip reader: open an archive,
// choose the folder it is extracted into, read entry records, extract
// entries, close. Every call returns one of these codes (0 = success), which
// is also kept as the process-wide last result.
enum ZipResult : uint32_t {
  kZipOk = 0,
  kZipCannotCreate = 0x200,       // output file cannot be created
  kZipWriteFailed = 0x400,
  kZipCorrupt = 0x700,            // archive structure unreadable
  kZipReadFailed = 0x800,
  kZipEncrypted = 0x1000,
  kZipUnsupportedMethod = 0x2000,  // neither stored nor deflated
  kZipInconsistent = 0x4000,       // local header names another file, or the entry's data overlaps another's
  kZipLimitExceeded = 0x8000,      // more output than the caller allows
  kZipBadArgument = 0x10000,      // null handle, index out of range, unusable name
  kZipNameTaken = 0x20000,        // an earlier entry was written under the same name, ignoring case
  kZipWrongHandle = 0x80000,      // not an open archive of this layer
  kZipBusy = 0x1000000,           // another call on the same handle is running
  kZipInflateFailed = 0x5000000,  // decompression failed or the data's checksum is wrong
};

// What the layer reports for one entry. For index -1 only `index` is set:
// it holds the number of entries.
struct ZipEntry {
  int index = 0;
  std::wstring name;  // decoded (see DecodeEntryName) and made safe (see SanitizeEntryName)
  DWORD attributes = 0;
  FILETIME creationTime = {};
  FILETIME lastAccessTime = {};
  FILETIME lastWriteTime = {};  // all UTC
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
};

struct ZipArchiveState;
using HZIPARCHIVE = ZipArchiveState*;

// The base folder starts as the current directory.
uint32_t ZipOpen(const std::wstring& archivePath, HZIPARCHIVE* handle);
// "\" is appended when the folder does not end with "\" or "/".
uint32_t ZipSetBaseFolder(HZIPARCHIVE handle, const std::wstring& folder);
// index -1 gives the number of entries.
uint32_t ZipGetEntry(HZIPARCHIVE handle, int index, ZipEntry* entry);
// Writes the entry below the base folder under `name` (made safe the same
// way). A file is written in 16 KiB chunks to a temporary file beside its
// target, gets the entry's times and attributes, and replaces the target
// only when it is complete, so a damaged entry leaves an existing file
// untouched.
// Only stored and deflated entries are written; an entry whose local header
// does not match the directory, or whose data overlaps another entry's, is
// refused, and so is one whose name (ignoring case, as Windows does) an
// earlier entry of the archive was written under. A folder entry whose
// folder cannot be made fails with kZipCannotCreate.
uint32_t ZipExtractEntry(HZIPARCHIVE handle, int index, const std::wstring& name);
// The files extracted from now on may write at most `bytes` altogether (no
// limit at first); an entry that would go past it is refused whole.
uint32_t ZipSetOutputLimit(HZIPARCHIVE handle, uint64_t bytes);
uint32_t ZipClose(HZIPARCHIVE handle);
uint32_t ZipLastResult();
