/*
 * Extracts the entries of a zip archive to disk through minizip, behind an opaque handle that
 * points to a ZipArchiveState. ZipOpen reads its own central directory through a separate file
 * handle, opens minizip on the same path, and keeps both only when their entry counts agree;
 * ReadEntry then compares each record with minizip's before the entry is described or written.
 * Every public call except ZipOpen and ZipClose enters through Use, which checks that the handle
 * is registered and not busy, and each one stores its result where ZipLastResult reads it.
 * Extraction writes to a temporary file in the target folder and moves it into place only after
 * the whole entry was read and its CRC checked.
 */
#include "ZipArchive.h"

#include <atomic>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "FolderPath.h"
#include "Text.h"
#include "ZipDirectory.h"
#include "ZipEntryFields.h"
#include "ZipEntryName.h"
#include "UniqueHandle.h"
// unzip.h brings the declarations iowin32.h relies on.
#include "unzip.h"
#include "iowin32.h"

// Per-archive state. minizip's reader and the own file handle look at the same archive, and the
// reader's current index plus a one-entry cache let calls made in order avoid rewinding.
struct ZipArchiveState {
  unzFile reader = nullptr;
  UniqueHandle file;  // our own view, for the directory and the local headers
  uint64_t fileSize = 0;
  ZipCentralDirectory directory;
  // Bytes still allowed across all extractions. Unlimited until ZipSetOutputLimit is called, and
  // lowered after each file is extracted.
  uint64_t outputLeft = UINT64_MAX;
  std::wstring baseFolder;
  int count = 0;
  int currentIndex = 0;  // the entry the reader stands on
  // -2 never equals a valid index, so the cache starts empty.
  int cachedIndex = -2;
  ZipEntry cached;
  bool cachedEncrypted = false;
  uint16_t cachedMethod = 0;
  std::vector<char> output;  // allocated on first extraction
  // The names entries were written under, case folded, and which entry:
  // a second entry under one of them would replace the first.
  std::map<std::wstring, int> namesTaken;
  bool busy = false;  // guarded by the registry's lock

  ZipArchiveState() = default;
  ZipArchiveState(const ZipArchiveState&) = delete;
  ZipArchiveState& operator=(const ZipArchiveState&) = delete;
  ~ZipArchiveState() {
    if (reader) unzClose(reader);
  }
};

namespace {
constexpr unsigned kChunk = 16384;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kUtf8Flag = 0x800;

// The result of the last public call from any thread; it is atomic so that concurrent calls can
// each store theirs, and the last store wins.
std::atomic<uint32_t> g_lastResult{kZipOk};

// The handles this layer handed out and that are still open.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::set<ZipArchiveState*>& Registry() {
  static std::set<ZipArchiveState*> handles;
  return handles;
}

uint32_t Finish(uint32_t result) {
  g_lastResult = result;
  return result;
}

// Marks the handle as in use for the length of one call.
class Use {
 public:
  // A null handle is refused without taking the lock. A handle not in the registry is refused
  // before it is dereferenced, so a closed handle's memory is not read. A handle already busy
  // gives kZipBusy instead of blocking.
  explicit Use(HZIPARCHIVE handle) : m_handle(handle) {
    if (!handle) {
      m_result = kZipBadArgument;
      return;
    }
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (!Registry().count(handle)) {
      m_result = kZipWrongHandle;
    } else if (handle->busy) {
      m_result = kZipBusy;
    } else {
      handle->busy = true;
      m_result = kZipOk;
    }
  }
  ~Use() {
    // Only a Use that set busy clears it; a refused Use leaves the flag of the call that holds the
    // handle untouched.
    if (m_result != kZipOk) return;
    std::lock_guard<std::mutex> guard(RegistryLock());
    m_handle->busy = false;
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  uint32_t Result() const { return m_result; }

 private:
  HZIPARCHIVE m_handle;
  uint32_t m_result;
};

uint32_t FromUnzip(int error) {
  // minizip's CRC error and zlib stream errors all become kZipInflateFailed. Every other code, end
  // of list included, is treated as a corrupt archive.
  switch (error) {
    case UNZ_OK: return kZipOk;
    case UNZ_ERRNO: return kZipReadFailed;
    case UNZ_PARAMERROR: return kZipBadArgument;
    case UNZ_CRCERROR: return kZipInflateFailed;
    case Z_DATA_ERROR:
    case Z_STREAM_ERROR:
    case Z_MEM_ERROR:
    case Z_BUF_ERROR: return kZipInflateFailed;
    default: return kZipCorrupt;  // bad archive, end of list, internal error
  }
}

uint32_t SeekEntry(ZipArchiveState& state, int index) {
  // minizip only steps forward, so a lower index rewinds to the first entry and walks up from
  // there; reading entries in order costs one step each. Example: standing on 5, seeking 3 rewinds
  // and then steps three times.
  if (index < state.currentIndex) {
    if (unzGoToFirstFile(state.reader) != UNZ_OK) return kZipCorrupt;
    state.currentIndex = 0;
  }
  while (state.currentIndex < index) {
    if (unzGoToNextFile(state.reader) != UNZ_OK) return kZipCorrupt;
    ++state.currentIndex;
  }
  return kZipOk;
}

FILETIME LocalDosTimeToUtc(uLong dosDate) {
  // The DOS stamp holds the date in the high 16 bits and the time in the low 16. It is local time,
  // converted to UTC with the current zone rules; a failed conversion leaves a zero FILETIME.
  const SYSTEMTIME local = DosDateTimeToSystemTime(static_cast<uint16_t>(dosDate >> 16), static_cast<uint16_t>(dosDate));
  SYSTEMTIME utc = {};
  FILETIME result = {};
  if (TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) SystemTimeToFileTime(&utc, &result);
  return result;
}

uint32_t ReadEntry(ZipArchiveState& state, int index, ZipEntry& entry) {
  if (index == state.cachedIndex) {
    entry = state.cached;
    return kZipOk;
  }
  uint32_t result = SeekEntry(state, index);
  if (result != kZipOk) return result;
  unz_file_info64 info = {};
  // The first call only learns the sizes. The second fills buffers one byte longer than each
  // length, leaving room for a terminator.
  int error = unzGetCurrentFileInfo64(state.reader, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (error != UNZ_OK) return FromUnzip(error);
  std::vector<char> name(info.size_filename + 1);
  std::vector<unsigned char> extra(info.size_file_extra + 1);
  error = unzGetCurrentFileInfo64(state.reader, &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                  static_cast<uLong>(extra.size()), nullptr, 0);
  if (error != UNZ_OK) return FromUnzip(error);

  const ZipCentralRecord& record = state.directory.records[static_cast<size_t>(index)];
  // Our directory and minizip's must be the same list, record for record,
  // or nothing is trusted.
  if (record.name != std::string_view(name.data(), info.size_filename) || record.method != info.compression_method ||
      record.flags != info.flag || record.compressedSize != info.compressed_size ||
      record.centralOffset != unzGetOffset64(state.reader))
    return kZipCorrupt;
  // The raw name is decoded as UTF-8 only when flag bit 11 is set. The sanitized form is what
  // callers receive in entry.name.
  const std::wstring storedName = DecodeEntryName(record.name, (record.flags & kUtf8Flag) != 0);
  ZipEntry fresh;
  fresh.index = index;
  fresh.name = SanitizeEntryName(storedName);
  fresh.attributes = ZipEntryAttributes(static_cast<uint16_t>(info.version), static_cast<uint32_t>(info.external_fa));
  // A trailing separator in the stored name marks a folder even when the attributes do not.
  if (!storedName.empty() && (storedName.back() == L'/' || storedName.back() == L'\\'))
    fresh.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // The DOS time fills all three times; an extended timestamp in the extra field overrides each
  // time it carries.
  fresh.creationTime = fresh.lastAccessTime = fresh.lastWriteTime = LocalDosTimeToUtc(info.dosDate);
  const ExtendedTimestamp stamp = ReadExtendedTimestamp(extra.data(), info.size_file_extra);
  if (stamp.lastWrite) fresh.lastWriteTime = UnixTimeToFileTime(*stamp.lastWrite);
  if (stamp.lastAccess) fresh.lastAccessTime = UnixTimeToFileTime(*stamp.lastAccess);
  if (stamp.creation) fresh.creationTime = UnixTimeToFileTime(*stamp.creation);
  fresh.compressedSize = info.compressed_size;
  fresh.uncompressedSize = info.uncompressed_size;

  state.cached = fresh;
  state.cachedIndex = index;
  // Bit 0 of the flags marks encryption. This bit and the method are kept for CheckBeforeWriting,
  // which reads them for the index ReadEntry handled just before.
  state.cachedEncrypted = (info.flag & 1) != 0;
  state.cachedMethod = record.method;
  entry = std::move(fresh);
  return kZipOk;
}

// Closes the temporary output file and removes it unless it was handed over.
class TempOutput {
 public:
  TempOutput() = default;
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;
  ~TempOutput() {
    Close();
    if (!m_path.empty()) {
      // The attributes are reset first so that a read-only attribute does not block DeleteFileW on
      // a partly written file.
      SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(m_path.c_str());
    }
  }
  // A new file in `folder` (ending with a separator). The name is made here:
  // GetTempFileNameW writes into a MAX_PATH buffer, and the folder may be deeper.
  bool Create(const std::wstring& folder) {
    // Names come from the low 16 bits of the process id and of a counter seeded with the tick
    // count. CREATE_NEW refuses existing files, so up to 64 names are tried, and any error other
    // than an existing name stops at once.
    static std::atomic<unsigned> counter{GetTickCount()};
    for (int attempt = 0; attempt < 64; ++attempt) {
      wchar_t name[32];
      swprintf(name, 32, L"qez%04lx%04x.tmp", GetCurrentProcessId() & 0xFFFF, counter++ & 0xFFFF);
      std::wstring path = folder + name;
      m_file.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (m_file) {
        m_path = std::move(path);
        return true;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
  }
  HANDLE File() const { return m_file.Get(); }
  void Close() {
    m_file.Reset();
  }
  // Gives the finished file its attributes and puts it in place.
  bool MoveTo(const std::wstring& target, DWORD attributes) {
    Close();
    // The directory bit cannot be set on a file, and zero attributes become FILE_ATTRIBUTE_NORMAL.
    // Clearing m_path after the move keeps the destructor from deleting the file that was put in
    // place.
    attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    SetFileAttributesW(m_path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(m_path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
    m_path.clear();
    return true;
  }

 private:
  std::wstring m_path;
  UniqueHandle m_file;
};

ZipByteSource SourceOf(const ZipArchiveState& state) {
  // The lambda copies the raw handle and the size, so it is usable only while the state's file
  // stays open. The offset is compared first and then the size against what is left, so offset +
  // size is never computed and cannot overflow; sizes above a single ReadFile's limit are refused.
  return [file = state.file.Get(), fileSize = state.fileSize](uint64_t offset, size_t size, std::string& out) {
    if (offset > fileSize || size > fileSize - offset || size > 0x7FFFFFFF) return false;
    out.assign(size, '\0');
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           (size == 0 || (ReadFile(file, out.data(), static_cast<DWORD>(size), &got, nullptr) && got == size));
  };
}

uint32_t CheckBeforeWriting(ZipArchiveState& state, int index, const ZipEntry& entry) {
  if (state.cachedEncrypted) return kZipEncrypted;
  if (state.cachedMethod != kStored && state.cachedMethod != kDeflated) return kZipUnsupportedMethod;
  switch (CheckZipLocalHeader(SourceOf(state), state.directory, static_cast<size_t>(index))) {
    case LocalHeaderCheck::kOk: break;
    case LocalHeaderCheck::kUnreadable: return kZipCorrupt;
    case LocalHeaderCheck::kNameDiffers:
    case LocalHeaderCheck::kOverlaps: return kZipInconsistent;
  }
  // The declared size is checked against the budget up front; the read loop in ExtractFile also
  // checks the bytes actually produced.
  if (entry.uncompressedSize > state.outputLeft) return kZipLimitExceeded;
  return kZipOk;
}

uint32_t ExtractFile(ZipArchiveState& state, int index, const ZipEntry& entry, const std::wstring& name) {
  const uint32_t refused = CheckBeforeWriting(state, index, entry);
  if (refused != kZipOk) return refused;
  // The folder part keeps its trailing backslash, so base + folderPart is the folder that holds
  // both the temporary file and the target, and the final move is a rename within that folder.
  const size_t slash = name.rfind(L'\\');
  const std::wstring folderPart = slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
  // The result is not checked here; a folder that is still missing shows up as a failure of
  // TempOutput::Create.
  CreateFolderPath(state.baseFolder, folderPart);

  const std::wstring folder = state.baseFolder + folderPart;
  TempOutput output;
  if (!output.Create(folder)) return kZipCannotCreate;

  int error = unzOpenCurrentFile(state.reader);
  if (error != UNZ_OK) return FromUnzip(error);
  // minizip reads the data where the local header we checked places it.
  const auto dataStart = ZipDataStart(SourceOf(state), state.directory.records[static_cast<size_t>(index)]);
  // If the offset minizip will read from differs from the one derived from the checked local
  // header, the entry is closed and nothing is written.
  if (!dataStart || *dataStart != unzGetCurrentFileZStreamPos64(state.reader)) {
    unzCloseCurrentFile(state.reader);
    return kZipInconsistent;
  }
  if (state.output.empty()) state.output.resize(kChunk);
  uint32_t result = kZipOk;
  uint64_t total = 0;
  for (;;) {
    const int got = unzReadCurrentFile(state.reader, state.output.data(), kChunk);
    if (got < 0) {
      result = FromUnzip(got);
      break;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // total counts inflated bytes, so an entry that expands past the remaining budget stops
    // mid-stream and its temporary file is removed.
    if (total > state.outputLeft) {
      result = kZipLimitExceeded;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(output.File(), state.output.data(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      result = kZipWriteFailed;
      break;
    }
  }
  // Closing the entry checks the data's CRC once it was read to the end.
  error = unzCloseCurrentFile(state.reader);
  if (result == kZipOk && error != UNZ_OK) result = FromUnzip(error);
  // On any failure, the TempOutput destructor removes the partial file and outputLeft stays
  // unchanged.
  if (result != kZipOk) return result;

  // Times are set before the move so the final file carries the entry's times, and outputLeft
  // drops only after a successful move.
  SetFileTime(output.File(), &entry.creationTime, &entry.lastAccessTime, &entry.lastWriteTime);
  if (!output.MoveTo(state.baseFolder + name, entry.attributes)) return kZipCannotCreate;
  state.outputLeft -= total;
  return kZipOk;
}
}  // namespace

uint32_t ZipOpen(const std::wstring& archivePath, HZIPARCHIVE* handle) {
  if (!handle || archivePath.empty()) return Finish(kZipBadArgument);
  *handle = nullptr;
  // Every early return frees the state through the unique_ptr, and the state's destructor closes a
  // reader that was already opened.
  auto state = std::make_unique<ZipArchiveState>();
  state->file.Reset(CreateFileW(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size = {};
  if (!state->file || !GetFileSizeEx(state->file.Get(), &size)) return Finish(kZipReadFailed);
  state->fileSize = static_cast<uint64_t>(size.QuadPart);
  auto directory = ReadZipCentralDirectory(SourceOf(*state), state->fileSize);
  if (!directory) return Finish(kZipCorrupt);
  state->directory = std::move(*directory);

  zlib_filefunc64_def io;
  fill_win32_filefunc64W(&io);
  state->reader = unzOpen2_64(archivePath.c_str(), &io);
  unz_global_info64 global = {};
  // Counts above INT_MAX are refused because entries are indexed by int.
  if (!state->reader || unzGetGlobalInfo64(state->reader, &global) != UNZ_OK ||
      global.number_entry != state->directory.records.size() || global.number_entry > 0x7FFFFFFF) {
    return Finish(kZipCorrupt);
  }
  state->count = static_cast<int>(global.number_entry);
  wchar_t current[MAX_PATH] = {};
  // The default base is the current directory. When that path does not fit in MAX_PATH, or the
  // call fails, the base stays empty and names are resolved against the process's current
  // directory.
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  state->baseFolder.assign(current, length < MAX_PATH ? length : 0);
  if (!state->baseFolder.empty() && state->baseFolder.back() != L'\\') state->baseFolder += L'\\';
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().insert(state.get());
  }
  *handle = state.release();
  return Finish(kZipOk);
}

uint32_t ZipSetBaseFolder(HZIPARCHIVE handle, const std::wstring& folder) {
  Use use(handle);
  if (use.Result() != kZipOk) return Finish(use.Result());
  // An empty folder would turn into the root of the current drive.
  if (folder.empty()) return Finish(kZipBadArgument);
  handle->baseFolder = folder;
  if (folder.back() != L'\\' && folder.back() != L'/') handle->baseFolder += L'\\';
  return Finish(kZipOk);
}

uint32_t ZipGetEntry(HZIPARCHIVE handle, int index, ZipEntry* entry) {
  Use use(handle);
  if (use.Result() != kZipOk) return Finish(use.Result());
  if (!entry || index < -1 || index >= handle->count) return Finish(kZipBadArgument);
  // Index -1 asks only for the count, which is returned in entry->index; all other fields keep
  // their defaults.
  if (index == -1) {
    *entry = ZipEntry();
    entry->index = handle->count;
    return Finish(kZipOk);
  }
  return Finish(ReadEntry(*handle, index, *entry));
}

uint32_t ZipExtractEntry(HZIPARCHIVE handle, int index, const std::wstring& name) {
  Use use(handle);
  if (use.Result() != kZipOk) return Finish(use.Result());
  if (index < 0 || index >= handle->count) return Finish(kZipBadArgument);
  ZipEntry entry;
  uint32_t result = ReadEntry(*handle, index, entry);
  if (result != kZipOk) return Finish(result);
  // Whatever name the caller passes, the entry stays below the base folder.
  const std::wstring safeName = SanitizeEntryName(name);
  if (safeName.empty()) return Finish(kZipBadArgument);
  const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Windows compares names without regard to case: a second entry under a
  // name already written would replace the first (a folder made twice
  // replaces nothing).
  const std::wstring folded = FoldEntryNameCase(safeName);
  const auto taken = handle->namesTaken.find(folded);
  // A name counts as taken when another index wrote it. Only a folder meeting a folder's record
  // (-1) passes, and the same index may be extracted again. Example: after "A.txt" is written, an
  // entry named "a.txt" gets kZipNameTaken.
  if (taken != handle->namesTaken.end() && taken->second != index && !(folder && taken->second < 0))
    return Finish(kZipNameTaken);
  if (folder) {
    if (!CreateFolderPath(handle->baseFolder, safeName)) return Finish(kZipCannotCreate);
    // Folders are recorded as -1. emplace keeps an existing record, so a file's index recorded
    // under the same name is never replaced.
    handle->namesTaken.emplace(folded, -1);
    return Finish(kZipOk);
  }
  result = ExtractFile(*handle, index, entry, safeName);
  // The name is recorded only after a successful write, so a failed entry leaves its name free.
  if (result == kZipOk) handle->namesTaken.emplace(folded, index);
  return Finish(result);
}

uint32_t ZipSetOutputLimit(HZIPARCHIVE handle, uint64_t bytes) {
  Use use(handle);
  if (use.Result() != kZipOk) return Finish(use.Result());
  // Replaces the remaining budget outright; bytes already written do not count against the new
  // value.
  handle->outputLeft = bytes;
  return Finish(kZipOk);
}

uint32_t ZipClose(HZIPARCHIVE handle) {
  if (!handle) return Finish(kZipBadArgument);
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (!Registry().count(handle)) return Finish(kZipWrongHandle);
    if (handle->busy) return Finish(kZipBusy);
    Registry().erase(handle);
  }
  delete handle;
  return Finish(kZipOk);
}

uint32_t ZipLastResult() { return g_lastResult; }
