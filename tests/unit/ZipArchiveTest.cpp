// Extraction of archives written by other tools (see tests/fixtures/make_zip_fixtures.py,
// run by the build into zip-fixtures beside this program).
#include "ZipArchive.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "Text.h"
#include "ZipBuilder.h"
#include "ZipExtract.h"

namespace {
// Fixtures are read from "zip-fixtures" beside the test program, joined straight onto
// ProgramFolder, which therefore has to end in a separator.
std::wstring Fixture(const std::wstring& name) { return ProgramFolder() + L"zip-fixtures\\" + name; }

// Puts both FILETIME halves into one 64-bit count of 100-nanosecond ticks so times can be compared
// with ==.
uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// FILETIME counts from 1601 and Unix seconds from 1970; the constant is the seconds between the
// two, and ten million ticks make a second. Example: 1600000001 gives (1600000001 + 11644473600) *
// 10000000 = 132444736010000000. The ULL constant makes the whole sum 64-bit.
uint64_t TicksFromUnix(uint32_t seconds) { return (seconds + 11644473600ULL) * 10000000ULL; }

// A DOS time is local time.
uint64_t TicksFromLocal(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  // Going through the current time zone keeps these expectations right on any test machine.
  SYSTEMTIME local = {};
  local.wYear = year;
  local.wMonth = month;
  local.wDay = day;
  local.wHour = hour;
  local.wMinute = minute;
  local.wSecond = second;
  SYSTEMTIME utc = {};
  FILETIME result = {};
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function; if the conversion
  // fails, the zero result then fails whatever it is compared with.
  EXPECT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  SystemTimeToFileTime(&utc, &result);
  return Ticks(result);
}

// One path's attributes, size and three times as tick counts; when the path cannot be queried,
// `exists` stays false and every field stays zero, so expectations fail instead of reading
// garbage.
struct FileFacts {
  bool exists = false;
  DWORD attributes = 0;
  uint64_t size = 0;
  uint64_t created = 0, accessed = 0, written = 0;
};

FileFacts Facts(const std::wstring& path) {
  FileFacts facts;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return facts;
  facts.exists = true;
  facts.attributes = data.dwFileAttributes;
  facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts.created = Ticks(data.ftCreationTime);
  facts.accessed = Ticks(data.ftLastAccessTime);
  facts.written = Ticks(data.ftLastWriteTime);
  return facts;
}

// Every file and folder below `root`, as relative paths.
void ListTree(const std::wstring& root, const std::wstring& relative, std::set<std::wstring>& found) {
  WIN32_FIND_DATAW data;
  // `relative` is empty or ends in a backslash, so the results look like "sub\\deeper\\c.txt". A
  // folder that does not exist yields nothing, so Tree of a folder that was never made is empty.
  HANDLE search = FindFirstFileW((root + relative + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    // Skipping "." and ".." keeps the recursion from revisiting the same folder or climbing out of
    // `root`.
    if (name == L"." || name == L"..") continue;
    found.insert(relative + name);
    // A folder is recorded and then entered, so the set holds both "sub" and "sub\\b.bin"; being a
    // set, it makes comparisons independent of listing order.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListTree(root, relative + name + L"\\", found);
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

std::set<std::wstring> Tree(const std::wstring& root) {
  std::set<std::wstring> found;
  ListTree(root, L"", found);
  return found;
}

// Index -1 gets a summary whose `index` field holds the entry count; then each entry from 0 to
// count-1 is fetched.
std::vector<ZipEntry> Entries(HZIPARCHIVE archive) {
  ZipEntry count;
  EXPECT_EQ(ZipGetEntry(archive, -1, &count), kZipOk);
  std::vector<ZipEntry> entries(static_cast<size_t>(count.index));
  for (int i = 0; i < count.index; ++i) EXPECT_EQ(ZipGetEntry(archive, i, &entries[static_cast<size_t>(i)]), kZipOk);
  return entries;
}
}  // namespace

TEST(ZipArchive, ExtractsAnInfoZipArchiveWithFoldersModesAndUtTimes) {
  TempFolder temp;
  // Two levels of this path do not exist yet, so extraction has to make the parents as well.
  const std::wstring out = temp / L"out\\deep\\";  // created with its parents
  const ZipExtractResult result = ExtractZipToFolder(out, Fixture(L"infozip.zip"));
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.entries, 7);
  EXPECT_EQ(result.written, 7);
  EXPECT_EQ(result.firstError, kZipOk);

  EXPECT_EQ(Tree(out), (std::set<std::wstring>{L"a.txt", L"sub", L"sub\\b.bin", L"sub\\deeper",
                                                L"sub\\deeper\\c.txt", L"empty", L"名字.txt"}));
  const std::wstring source = Fixture(L"infozip-src\\");
  // The empty check is there because two failed reads would both come back empty and pass the
  // equality check.
  for (const wchar_t* name : {L"a.txt", L"sub\\b.bin", L"sub\\deeper\\c.txt", L"名字.txt"}) {
    const std::string bytes = ReadFileBytes(out + name);
    EXPECT_FALSE(bytes.empty()) << WideToUtf8(name);
    EXPECT_EQ(bytes, ReadFileBytes(source + name)) << WideToUtf8(name);
  }
  for (const wchar_t* name : {L"sub", L"sub\\deeper", L"empty"}) EXPECT_TRUE(FolderExists(out + name));

  // Mode 0444 is read-only; last-write times from "UT" to the second (odd
  // seconds, which a DOS time cannot hold).
  const FileFacts a = Facts(out + L"a.txt");
  EXPECT_TRUE(a.attributes & FILE_ATTRIBUTE_READONLY);
  // 1600000001 is an odd second, which a DOS time cannot hold since it counts in two-second steps,
  // so a match shows the time came from the "UT" field.
  EXPECT_EQ(a.written, TicksFromUnix(1600000001));
  const FileFacts b = Facts(out + L"sub\\b.bin");
  EXPECT_FALSE(b.attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(b.size, 50000u);
  EXPECT_EQ(b.written, TicksFromUnix(1500000003));
}

TEST(ZipArchive, EntryRecordsInAnyOrder) {
  HZIPARCHIVE archive = nullptr;
  ASSERT_EQ(ZipOpen(Fixture(L"infozip.zip"), &archive), kZipOk);
  const std::vector<ZipEntry> forward = Entries(archive);
  ASSERT_EQ(forward.size(), 7u);
  std::vector<std::wstring> names;
  for (const ZipEntry& entry : forward) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"sub", L"sub\\b.bin", L"sub\\deeper", L"sub\\deeper\\c.txt",
                                              L"empty", L"名字.txt"}));
  // a.txt is compressed to fewer bytes than it holds, so it was really deflated, not stored.
  EXPECT_EQ(forward[0].uncompressedSize, 700u);
  EXPECT_LT(forward[0].compressedSize, forward[0].uncompressedSize);
  EXPECT_EQ(forward[2].uncompressedSize, 50000u);
  EXPECT_TRUE(forward[1].attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(forward[2].attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(Ticks(forward[0].lastWriteTime), TicksFromUnix(1600000001));

  // Backwards (the reader rewinds) gives the same records.
  for (int i = 6; i >= 0; --i) {
    // Reading indices from last to first makes the reader go back to earlier records; each record
    // must match the forward pass by index, name and size.
    ZipEntry again;
    ASSERT_EQ(ZipGetEntry(archive, i, &again), kZipOk);
    EXPECT_EQ(again.index, i);
    EXPECT_EQ(again.name, forward[static_cast<size_t>(i)].name);
    EXPECT_EQ(again.uncompressedSize, forward[static_cast<size_t>(i)].uncompressedSize);
  }
  EXPECT_EQ(ZipClose(archive), kZipOk);
}

TEST(ZipArchive, DosAttributesAndTimesFromAPythonArchive) {
  TempFolder temp;
  ASSERT_TRUE(ExtractZipToFolder(temp.Path(), Fixture(L"pyzip.zip")).complete);
  EXPECT_TRUE(FolderExists(temp / L"dos"));

  const FileFacts readOnly = Facts(temp / L"dos\\readonly.txt");
  ASSERT_TRUE(readOnly.exists);
  EXPECT_TRUE(readOnly.attributes & FILE_ATTRIBUTE_READONLY);
  // With no "UT" field, the access time is expected to equal the DOS write time.
  EXPECT_EQ(readOnly.written, TicksFromLocal(2019, 1, 2, 3, 4, 6));
  EXPECT_EQ(readOnly.accessed, TicksFromLocal(2019, 1, 2, 3, 4, 6));
  EXPECT_EQ(ReadFileBytes(temp / L"dos\\readonly.txt"), "read only\n");

  const FileFacts system = Facts(temp / L"dos\\system.txt");
  EXPECT_FALSE(system.attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(system.written, TicksFromLocal(2018, 5, 6, 7, 8, 10));

  // 1024 bytes holding every byte value 0 to 255 four times, so a stored entry shows every value
  // comes through unchanged.
  std::string expected;
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 256; ++c) expected += static_cast<char>(c);
  EXPECT_EQ(ReadFileBytes(temp / L"stored.bin"), expected);
  // A leap day at 23:59:58, the last even second a DOS time can hold on that day.
  EXPECT_EQ(Facts(temp / L"stored.bin").written, TicksFromLocal(2020, 2, 29, 23, 59, 58));

  // A complete "UT" field gives write and access times; one that holds less
  // than its flags announce gives what it holds, the DOS time the rest.
  const FileFacts ut3 = Facts(temp / L"ut3.txt");
  // Write and access times are 300 seconds apart, so each one is shown to come from its own place
  // in the field.
  EXPECT_EQ(ut3.written, TicksFromUnix(1400000001));
  EXPECT_EQ(ut3.accessed, TicksFromUnix(1400000301));
  const FileFacts utShort = Facts(temp / L"ut_short.txt");
  EXPECT_EQ(utShort.written, TicksFromUnix(1450000001));
  EXPECT_EQ(utShort.accessed, TicksFromLocal(2015, 6, 7, 8, 9, 10));
}

TEST(ZipArchive, NoEntryLeavesTheTargetFolder) {
  TempFolder temp;
  // Deep enough that every ".." in the archive would still land inside `temp`.
  const std::wstring out = temp / L"1\\2\\3\\4\\out\\";
  // While extracting, the current directory is `temp`, so a name resolved against the current
  // directory instead of `out` would land in `temp` and show in the check below; it is restored at
  // once so later tests are not affected.
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  SetCurrentDirectoryW(temp.Path().c_str());  // a name taken as relative to it would show
  const ZipExtractResult result = ExtractZipToFolder(out, Fixture(L"traversal.zip"));
  SetCurrentDirectoryW(current);
  // The names that cannot be made safe are skipped, and the result says so.
  EXPECT_FALSE(result.complete);
  // Of 24 entries, 7 are refused and 17 written, matching the 17 files in the expected tree; the
  // folders a, x, sub, x\\y and z hold them.
  EXPECT_EQ(result.entries, 24);
  EXPECT_EQ(result.written, 17);
  EXPECT_EQ(result.firstError, kZipBadArgument);

  std::set<std::wstring> expected = {L"t1.txt",  L"t2.txt",  L"a",      L"a\\t3.txt", L"t4.txt",  L"t5.txt",
                                     L"t6.txt",  L"t7.txt",  L"t8.txt", L"t9.txt",    L"x",       L"x\\t10.txt",
                                     L"t11.txt", L"sub",     L"sub\\t12.txt",         L"t13.txt", L"t14.txt",
                                     L"x\\y",    L"x\\y\\t15.txt",       L"x\\y\\t16.txt", L"z",
                                     L"z\\t..17.txt"};
  EXPECT_EQ(Tree(out), expected);
  // One file's bytes spell a server-share path and the other's a path with two ".." steps, yet
  // both files landed inside `out`.
  EXPECT_EQ(ReadFileBytes(out + L"t6.txt"), "\\\\server\\share\\t6.txt");
  EXPECT_EQ(ReadFileBytes(out + L"a\\t3.txt"), "a\\..\\..\\t3.txt");

  // Apart from `out`'s own contents, `temp` may hold only the folder chain made for `out`;
  // anything else would mean an entry climbed out through the 1\\2\\3\\4 levels.
  std::set<std::wstring> outside = Tree(temp.Path());
  std::erase_if(outside, [](const std::wstring& path) { return path.starts_with(L"1\\2\\3\\4\\out\\"); });
  EXPECT_EQ(outside, (std::set<std::wstring>{L"1", L"1\\2", L"1\\2\\3", L"1\\2\\3\\4", L"1\\2\\3\\4\\out"}));
  // Names with a drive are checked at the drive root too, where they would land if taken
  // literally.
  for (const wchar_t* absolute : {L"C:\\t5.txt", L"C:\\t7.txt", L"C:\\t9.txt", L"C:\\x\\t10.txt", L"C:\\t13.txt"})
    EXPECT_FALSE(FileExists(absolute)) << WideToUtf8(absolute);
}

TEST(ZipArchive, DamagedArchivesGiveTheirCodeAndLoseNothing) {
  TempFolder temp;
  HZIPARCHIVE archive = nullptr;

  // Central directory cut off.
  EXPECT_EQ(ZipOpen(Fixture(L"truncated.zip"), &archive), kZipCorrupt);
  // After a failed open the handle stays null and ZipLastResult repeats the code, so a caller can
  // check either.
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(ZipLastResult(), kZipCorrupt);
  const ZipExtractResult truncated = ExtractZipToFolder(temp / L"truncated\\", Fixture(L"truncated.zip"));
  EXPECT_FALSE(truncated.complete);
  EXPECT_EQ(truncated.firstError, kZipCorrupt);
  // An empty Tree means the folder either holds nothing or was never made.
  EXPECT_TRUE(Tree(temp / L"truncated\\").empty());

  // Bad deflate data, and a stored entry whose bytes do not match their checksum:
  // an existing file of the same name keeps its contents, nothing else appears.
  for (const wchar_t* name : {L"corrupt.zip", L"crc.zip"}) {
    // victim.txt is made beforehand; extracting entry 0 under that name fails for bad deflate data
    // and for a stored checksum mismatch alike, and the file must keep "precious" with nothing
    // beside it, so the target may not be replaced before the data has been checked.
    const std::wstring out = temp / (std::wstring(name) + L".out\\");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(out + L"victim.txt", "precious"));
    ASSERT_EQ(ZipOpen(Fixture(name), &archive), kZipOk);
    ASSERT_EQ(ZipSetBaseFolder(archive, out), kZipOk);
    // The output name is given apart from the index, so the entry is sent onto victim.txt whatever
    // its own name is.
    EXPECT_EQ(ZipExtractEntry(archive, 0, L"victim.txt"), kZipInflateFailed) << WideToUtf8(name);
    EXPECT_EQ(ZipLastResult(), kZipInflateFailed);
    EXPECT_EQ(ZipClose(archive), kZipOk);
    EXPECT_EQ(ReadFileBytes(out + L"victim.txt"), "precious");
    EXPECT_EQ(Tree(out), std::set<std::wstring>{L"victim.txt"});
  }
}

TEST(ZipArchive, EncryptedEntryIsRefused) {
  TempFolder temp;
  HZIPARCHIVE archive = nullptr;
  ASSERT_EQ(ZipOpen(Fixture(L"encrypted.zip"), &archive), kZipOk);
  ASSERT_EQ(ZipSetBaseFolder(archive, temp.Path()), kZipOk);
  ZipEntry entry;
  ASSERT_EQ(ZipGetEntry(archive, 0, &entry), kZipOk);
  EXPECT_EQ(entry.name, L"secret.txt");
  EXPECT_EQ(ZipExtractEntry(archive, 0, entry.name), kZipEncrypted);
  EXPECT_EQ(ZipLastResult(), kZipEncrypted);
  EXPECT_EQ(ZipClose(archive), kZipOk);
  // The encrypted entry is listed and named like any other, but nothing reaches the folder.
  EXPECT_TRUE(Tree(temp.Path()).empty());
}

TEST(ZipArchive, BadArgumentsAndHandles) {
  TempFolder temp;
  HZIPARCHIVE archive = nullptr;
  ZipEntry entry;
  // A missing archive is a read failure, which is kept apart from kZipCorrupt.
  EXPECT_EQ(ZipOpen(temp / L"missing.zip", &archive), kZipReadFailed);
  EXPECT_EQ(ZipGetEntry(nullptr, 0, &entry), kZipBadArgument);
  EXPECT_EQ(ZipLastResult(), kZipBadArgument);

  ASSERT_EQ(ZipOpen(Fixture(L"pyzip.zip"), &archive), kZipOk);
  // -1 is the count request used by Entries; other negative indices are refused, and 6 is past
  // this archive's last entry.
  EXPECT_EQ(ZipGetEntry(archive, -2, &entry), kZipBadArgument);
  EXPECT_EQ(ZipGetEntry(archive, 6, &entry), kZipBadArgument);
  EXPECT_EQ(ZipExtractEntry(archive, 6, L"x"), kZipBadArgument);
  EXPECT_EQ(ZipSetBaseFolder(archive, L""), kZipBadArgument);
  ASSERT_EQ(ZipSetBaseFolder(archive, temp.Path()), kZipOk);
  // A name that is no name is refused, whatever the caller passes.
  EXPECT_EQ(ZipExtractEntry(archive, 1, L"..\\..\\"), kZipBadArgument);
  // The caller's name is reduced the same way entry names are: "..\\renamed.txt" lands directly in
  // the base folder, while "..\\..\\" reduces to nothing and is refused. Entry 1 is the read-only
  // file, hence its contents.
  EXPECT_EQ(ZipExtractEntry(archive, 1, L"..\\renamed.txt"), kZipOk);
  EXPECT_EQ(ReadFileBytes(temp / L"renamed.txt"), "read only\n");
  EXPECT_EQ(ZipClose(archive), kZipOk);

  // A closed handle, or anything else, is not one of ours.
  EXPECT_EQ(ZipGetEntry(archive, 0, &entry), kZipWrongHandle);
  // A handle already closed, and a pointer to a plain int, both get kZipWrongHandle, so the
  // library has to recognise its own open handles instead of using whatever pointer it receives.
  EXPECT_EQ(ZipClose(archive), kZipWrongHandle);
  int notAnArchive = 0;
  EXPECT_EQ(ZipClose(reinterpret_cast<HZIPARCHIVE>(&notAnArchive)), kZipWrongHandle);
  EXPECT_EQ(ZipLastResult(), kZipWrongHandle);
}

namespace {
// Writes an archive made in the test and extracts it into a fresh folder.
struct MadeArchive {
  // `temp` is declared first because the next two members are built from it; members are built in
  // order of declaration.
  TempFolder temp;
  std::wstring archive = temp / L"made.zip";
  std::wstring out = temp / L"out\\";
  // Only the archive is written here: `out` does not exist yet, so whole-archive extraction has to
  // create it, and ExtractEach creates it itself.
  explicit MadeArchive(const std::string& bytes) { EXPECT_TRUE(WriteFileBytes(archive, bytes)); }

  // Extracts the entries one by one into `out`: the code of each, in order.
  std::vector<uint32_t> ExtractEach() const {
    std::vector<uint32_t> codes;
    HZIPARCHIVE handle = nullptr;
    EXPECT_EQ(ZipOpen(archive, &handle), kZipOk);
    // If the open failed, an empty code list makes the comparison with the expected codes fail
    // instead of going on with a null handle.
    if (!handle) return codes;
    EXPECT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    EXPECT_EQ(ZipSetBaseFolder(handle, out), kZipOk);
    // Each entry is extracted under its own name and index, and the codes are kept in archive
    // order.
    for (const ZipEntry& entry : Entries(handle)) codes.push_back(ZipExtractEntry(handle, entry.index, entry.name));
    EXPECT_EQ(ZipClose(handle), kZipOk);
    return codes;
  }
};
}  // namespace

TEST(ZipArchive, ArchivesNoToolWouldWrite) {
  struct Case {
    const char* what;
    std::vector<ZipBuilderEntry> entries;
    std::vector<uint32_t> codes;  // of ZipExtractEntry, entry by entry
    std::set<std::wstring> tree;
  };
  // The central record says good.txt while the local header says evil.txt; the test expects that
  // entry refused and neither name written.
  ZipBuilderEntry differing{"good.txt", "looks fine"};
  differing.localName = "evil.txt";
  ZipBuilderEntry bzip2{"packed.bin", "BZh91AY&SY raw bzip2 stream"};
  bzip2.method = 12;
  // headerOf = 0 points the second record at the first entry's local header; the expectations
  // refuse both entries.
  ZipBuilderEntry shared{"second.txt", "first's bytes"};
  shared.headerOf = 0;
  // The first entry claims its data runs into the second's header.
  ZipBuilderEntry reaching{"long.txt", "short"};
  reaching.compressedSize = 20;
  // Flag bit 0x800 marks a name as UTF-8; without it the name bytes are read as code page 437,
  // which gives the expected accented name.
  ZipBuilderEntry utf8{"\xE5\x90\x8D.txt", "flagged"};
  utf8.flags = 0x800;
  const Case cases[] = {
      {"a bzip2 entry is refused, not written raw",
       {bzip2, {"plain.txt", "plain"}},
       {kZipUnsupportedMethod, kZipOk},
       {L"plain.txt"}},
      {"an unflagged name is code page 437, a flagged one UTF-8",
       {{"filename_with_\x91o\x86.txt", "cp437"}, utf8},
       {kZipOk, kZipOk},
       {L"filename_with_\u00E6o\u00E5.txt", L"\u540D.txt"}},
      {"two directory records on one local header",
       {{"first.txt", "first's bytes"}, shared},
       {kZipInconsistent, kZipInconsistent},
       {}},
      {"data that runs into the next entry",
       {reaching, {"next.txt", "next"}},
       {kZipInconsistent, kZipInconsistent},
       {}},
      {"a local header that names another file",
       {differing, {"other.txt", "other"}},
       {kZipInconsistent, kZipOk},
       {L"other.txt"}},
      {"a drive followed by separators, and trailing dots",
       {{"C://foo/bar", "drive"}, {"../../foo../../ba..r", "dots"}},
       {kZipOk, kZipOk},
       {L"foo", L"foo\\bar", L"foo\\ba..r"}},
  };
  // Each case is built twice: once for entry-by-entry codes and once, in a fresh folder, for the
  // whole-archive call, since the first run has already written files. `complete` must be true
  // only when every code is kZipOk.
  for (const Case& c : cases) {
    MadeArchive made(BuildZip(c.entries));
    EXPECT_EQ(made.ExtractEach(), c.codes) << c.what;
    EXPECT_EQ(Tree(made.out), c.tree) << c.what;

    // The whole-archive call tells whether everything was written.
    MadeArchive again(BuildZip(c.entries));
    const ZipExtractResult result = ExtractZipToFolder(again.out, again.archive);
    const bool allOk = std::all_of(c.codes.begin(), c.codes.end(), [](uint32_t code) { return code == kZipOk; });
    EXPECT_EQ(result.complete, allOk) << c.what;
    EXPECT_EQ(Tree(again.out), c.tree) << c.what;
  }
}

// The directory claims 0x7FFFFFFF entries but holds one; the five-second bound checks that the
// claim is refused rather than worked through.
TEST(ZipArchive, DirectoryClaimingMoreEntriesThanItHoldsIsRefusedAtOnce) {
  ZipBuilderOptions options;
  options.zip64Count = 0x7FFFFFFF;
  MadeArchive made(BuildZip({{"one.txt", "one"}}, options));
  const ULONGLONG start = GetTickCount64();
  HZIPARCHIVE archive = nullptr;
  EXPECT_EQ(ZipOpen(made.archive, &archive), kZipCorrupt);
  const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive);
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.firstError, kZipCorrupt);
  EXPECT_TRUE(Tree(made.out).empty());
}

TEST(ZipArchive, ExtractionStopsWhereTheArchiveCannotBeRead) {
  ZipBuilderEntry lost{"b.txt", "second"};
  // a.txt is written, b.txt fails as corrupt, and c.txt is not tried: extraction stops at the
  // first entry it cannot read instead of skipping it.
  lost.headerAt = 0x7FFFFFF0;  // far past the end of the file
  MadeArchive made(BuildZip({{"a.txt", "first"}, lost, {"c.txt", "third"}}));
  const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.firstError, kZipCorrupt);
  EXPECT_EQ(result.written, 1);
  EXPECT_EQ(Tree(made.out), std::set<std::wstring>{L"a.txt"});
}

// With 4096 bytes in front, every offset from the records is 4096 off from the file position; both
// entries, one inside a folder, must still come out.
TEST(ZipArchive, DataBeforeTheArchiveShiftsEveryOffset) {
  ZipBuilderOptions options;
  options.prefix = std::string(4096, 'M');
  MadeArchive made(BuildZip({{"a.txt", "first"}, {"sub/b.txt", "second"}}, options));
  const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(ReadFileBytes(made.out + L"a.txt"), "first");
  EXPECT_EQ(ReadFileBytes(made.out + L"sub\\b.txt"), "second");
}

TEST(ZipArchive, LimitsStopExtractionCleanly) {
  const std::string kilobyte(1000, 'k');
  const std::vector<ZipBuilderEntry> three = {{"a.bin", kilobyte}, {"b.bin", kilobyte}, {"c.bin", kilobyte}};
  struct Case {
    const char* what;
    ZipExtractLimits limits;
    std::set<std::wstring> tree;
    uint32_t firstError;
  };
  // Limits are {entries, bytes}. With {2, 3000}, three entries are refused before any write. With
  // {3, 1999}, a.bin brings the total to 1000, but b.bin would make 2000, so b.bin and c.bin are
  // skipped.
  const Case cases[] = {
      {"within both", {3, 3000}, {L"a.bin", L"b.bin", L"c.bin"}, kZipOk},
      {"one entry too many: nothing is written", {2, 3000}, {}, kZipLimitExceeded},
      {"the size runs out at the second entry: it and the rest are not written", {3, 1999}, {L"a.bin"},
       kZipLimitExceeded},
  };
  for (const Case& c : cases) {
    MadeArchive made(BuildZip(three));
    const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive, c.limits);
    EXPECT_EQ(result.firstError, c.firstError) << c.what;
    EXPECT_EQ(result.complete, c.firstError == kZipOk) << c.what;
    EXPECT_EQ(Tree(made.out), c.tree) << c.what;
  }

  // The defaults: 65,536 entries at most, 64 MiB at most. The bomb's
  // directory says what it inflates to; the lying one claims less.
  std::vector<ZipBuilderEntry> many(65537, ZipBuilderEntry{"", ""});
  // 65537 empty entries named "0" to "65536", one over the default count.
  for (size_t i = 0; i < many.size(); ++i) many[i].name = std::to_string(i);
  ZipBuilderOptions zip64;  // the plain end record counts to 65,535 only
  zip64.zip64Count = many.size();
  MadeArchive crowded(BuildZip(many, zip64));
  EXPECT_EQ(ExtractZipToFolder(crowded.out, crowded.archive).firstError, kZipLimitExceeded);
  EXPECT_TRUE(Tree(crowded.out).empty());
  for (const wchar_t* bomb : {L"bomb.zip", L"bomb_lies.zip"}) {
    TempFolder temp;
    const ZipExtractResult result = ExtractZipToFolder(temp.Path(), Fixture(bomb));
    // bomb.zip's declared size is refused as over the limit, while the understated one only fails
    // during inflation; either way only small.txt is written.
    EXPECT_EQ(result.firstError, std::wstring(bomb) == L"bomb.zip" ? kZipLimitExceeded : kZipInflateFailed)
        << WideToUtf8(bomb);
    EXPECT_EQ(result.written, 1) << WideToUtf8(bomb);  // the small entry before it
    EXPECT_EQ(Tree(temp.Path()), std::set<std::wstring>{L"small.txt"}) << WideToUtf8(bomb);
  }
}

// minizip extracts from the zip64 directory whenever a zip64 locator leads
// to one, whatever the plain end record says; an archive can carry both,
// each listing other entries. Checking the plain one while minizip writes
// the other would let through what the checks refuse.
TEST(ZipArchive, TwoDirectoriesThatDisagreeAreRefused) {
  // In case 0, the plain directory calls packed.bin stored while the zip64 one calls it bzip2. In
  // case 1, the plain directory lists two separate entries, while the zip64 one puts b.bin on
  // a.bin's header.
  const std::string packed(108, 'B');
  ZipBuilderEntry looksStored{"packed.bin", packed};
  looksStored.localMethod = 12;  // its data is bzip2, as the zip64 directory says
  ZipBuilderEntry bzip2{"packed.bin", packed};
  bzip2.method = 12;
  const std::string mebibyte(1 << 20, 'M');
  ZipBuilderEntry sharing{"b.bin", mebibyte};
  sharing.headerOf = 0;
  struct Case {
    const char* what;
    std::vector<ZipBuilderEntry> entries;
    ZipBuilderOptions options;
  };
  Case cases[] = {
      {"a bzip2 entry that the plain directory calls stored", {looksStored}, {}},
      {"two entries on one entry's data in the zip64 directory", {{"a.bin", mebibyte}, {"b.bin", "b"}}, {}},
  };
  cases[0].options.zip64Directory = {bzip2};
  cases[1].options.zip64Directory = {{"a.bin", mebibyte}, sharing};
  for (const Case& c : cases) {
    MadeArchive made(BuildZip(c.entries, c.options));
    HZIPARCHIVE archive = nullptr;
    EXPECT_EQ(ZipOpen(made.archive, &archive), kZipCorrupt) << c.what;
    // Closed in case an open still returned a handle, so a failed expectation does not leave the
    // archive open.
    if (archive) ZipClose(archive);
    const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive);
    EXPECT_FALSE(result.complete) << c.what;
    EXPECT_EQ(result.firstError, kZipCorrupt) << c.what;
    EXPECT_TRUE(Tree(made.out).empty()) << c.what;
  }

  // A zip64 archive whose plain end record agrees (all ones where the
  // value does not fit, the same value elsewhere) is one directory.
  ZipBuilderOptions zip64;
  // The zip64 count matches the real two entries, and the plain end record agrees, so extraction
  // completes.
  zip64.zip64Count = 2;
  MadeArchive agreeing(BuildZip({{"a.txt", "first"}, {"b.txt", "second"}}, zip64));
  const ZipExtractResult result = ExtractZipToFolder(agreeing.out, agreeing.archive);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(ReadFileBytes(agreeing.out + L"b.txt"), "second");
}

TEST(ZipArchive, AFolderEntryWhoseFolderCannotBeMadeFails) {
  MadeArchive made(BuildZip({{"sub/", ""}, {"ok.txt", "ok"}}));
  ASSERT_TRUE(CreateDirectoryW(made.out.c_str(), nullptr));
  // A file named "sub" takes the place of the folder entry; that entry fails as kZipCannotCreate,
  // the file keeps its contents, and ok.txt is still written, so one failed entry does not stop
  // the rest.
  ASSERT_TRUE(WriteFileBytes(made.out + L"sub", "a file where the folder goes"));
  const ZipExtractResult result = ExtractZipToFolder(made.out, made.archive);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.firstError, kZipCannotCreate);
  EXPECT_EQ(result.written, 1);
  EXPECT_EQ(ReadFileBytes(made.out + L"sub"), "a file where the folder goes");
  EXPECT_EQ(ReadFileBytes(made.out + L"ok.txt"), "ok");
}

// Windows compares names without regard to case, so a second entry whose
// name differs from an earlier one's only in case would replace it.
TEST(ZipArchive, ASecondNameDifferingOnlyInCaseIsRefused) {
  ZipBuilderEntry accented{"\xC3\xA9t\xC3\xA9.txt", "first"};  // été.txt
  accented.flags = 0x800;
  ZipBuilderEntry accentedUpper{"\xC3\x89T\xC3\x89.TXT", "second"};  // ÉTÉ.TXT
  accentedUpper.flags = 0x800;
  struct Case {
    const char* what;
    std::vector<ZipBuilderEntry> entries;
    std::vector<uint32_t> codes;
    std::set<std::wstring> tree;
  };
  // In every case only the second entry can fail, and the first entry's file keeps "first".
  const Case cases[] = {
      {"ASCII", {{"Readme.txt", "first"}, {"README.TXT", "second"}}, {kZipOk, kZipNameTaken}, {L"Readme.txt"}},
      {"beyond ASCII", {accented, accentedUpper}, {kZipOk, kZipNameTaken}, {L"\u00E9t\u00E9.txt"}},
      {"in a folder", {{"dir/a.txt", "first"}, {"DIR/A.txt", "second"}}, {kZipOk, kZipNameTaken},
       {L"dir", L"dir\\a.txt"}},
      {"a file where a folder was made", {{"sub/", ""}, {"SUB", "second"}}, {kZipOk, kZipNameTaken}, {L"sub"}},
      {"the same name twice", {{"same.txt", "first"}, {"same.txt", "second"}}, {kZipOk, kZipNameTaken},
       {L"same.txt"}},
      {"a folder made twice replaces nothing", {{"sub/", ""}, {"Sub/", ""}}, {kZipOk, kZipOk}, {L"sub"}},
  };
  for (const Case& c : cases) {
    MadeArchive made(BuildZip(c.entries));
    EXPECT_EQ(made.ExtractEach(), c.codes) << c.what;
    EXPECT_EQ(Tree(made.out), c.tree) << c.what;
    // The last path in set order is the file itself, such as "dir\\a.txt" after "dir"; the
    // folder-first cases have empty data and are skipped.
    if (!c.entries[0].data.empty()) {
      EXPECT_EQ(ReadFileBytes(made.out + *c.tree.rbegin()), "first") << c.what;
    }

    MadeArchive again(BuildZip(c.entries));
    const ZipExtractResult result = ExtractZipToFolder(again.out, again.archive);
    // Since only the second entry can fail, whole-archive success follows from the last code.
    EXPECT_EQ(result.complete, c.codes.back() == kZipOk) << c.what;
  }
}
