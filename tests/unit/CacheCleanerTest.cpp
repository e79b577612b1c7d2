#include "CacheCleaner.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <wininet.h>

#include <cstring>
#include <vector>

#include "MessageBoxAnswerer.h"
#include "TempFolder.h"

namespace {
void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(WriteFileBytes(path, "x")) << path.c_str();
  SetFileAttributesW(path.c_str(), attributes);
}

// Makes `link` a folder junction to `target`; false where that cannot be done.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE dir = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target;
  const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  const USHORT printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
  // REPARSE_DATA_BUFFER for a mount point, laid out by hand.
  std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2, 0);
  auto put16 = [&](size_t at, USHORT v) { std::memcpy(&buffer[at], &v, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, 4);
  put16(4, static_cast<USHORT>(buffer.size() - 8));
  put16(8, 0);
  put16(10, substituteBytes);
  put16(12, static_cast<USHORT>(substituteBytes + 2));
  put16(14, printBytes);
  std::memcpy(&buffer[16], substitute.c_str(), substituteBytes);
  std::memcpy(&buffer[16 + substituteBytes + 2], target.c_str(), printBytes);
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  nullptr, 0, &returned, nullptr);
  CloseHandle(dir);
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok != 0;
}
}  // namespace

TEST(CacheCleaner, EmptiesTheFolderButKeepsDesktopIniFiles) {
  TempFolder cache;
  MakeFile(cache / L"a.htm");
  MakeFile(cache / L"locked.js", FILE_ATTRIBUTE_READONLY);
  MakeFile(cache / L"desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  CreateDirectoryW((cache / L"sub").c_str(), nullptr);
  MakeFile(cache / L"sub\\b.png");
  MakeFile(cache / L"sub\\Desktop.INI");
  CreateDirectoryW((cache / L"empty").c_str(), nullptr);
  CreateDirectoryW((cache / L"deep").c_str(), nullptr);
  CreateDirectoryW((cache / L"deep\\er").c_str(), nullptr);
  MakeFile(cache / L"deep\\er\\c.css", FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(DeleteFolderContents(cache.Path().substr(0, cache.Path().size() - 1), false), 1);

  EXPECT_FALSE(FileExists(cache / L"a.htm"));
  EXPECT_FALSE(FileExists(cache / L"locked.js"));
  EXPECT_TRUE(FileExists(cache / L"desktop.ini"));
  EXPECT_FALSE(FileExists(cache / L"sub\\b.png"));
  EXPECT_TRUE(FileExists(cache / L"sub\\Desktop.INI"));  // so "sub" stays too
  EXPECT_FALSE(FolderExists(cache / L"empty"));
  EXPECT_FALSE(FolderExists(cache / L"deep"));
  EXPECT_TRUE(FolderExists(cache.Path()));

  EXPECT_EQ(DeleteFolderContents(cache.Path().substr(0, cache.Path().size() - 1), true), 1);
  EXPECT_FALSE(FileExists(cache / L"desktop.ini"));
  EXPECT_FALSE(FolderExists(cache / L"sub"));
  EXPECT_EQ(DeleteFolderContents(cache / L"missing", false), 0);
}

// The harness prepares C:\qe-link-fixture with a "cache" folder whose
// "link" leads to the sibling "elsewhere" (a Unix symbolic link, which Wine
// shows as a reparse point: Wine cannot create junctions itself). On
// Windows the test makes a real junction instead.
TEST(CacheCleaner, NeverFollowsALinkOutOfTheFolder) {
  TempFolder scratch;
  std::wstring cache = scratch / L"cache";
  std::wstring elsewhere = scratch / L"elsewhere";
  CreateDirectoryW(cache.c_str(), nullptr);
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  if (!MakeFolderLink(cache + L"\\link", elsewhere)) {
    cache = L"C:\\qe-link-fixture\\cache";
    elsewhere = L"C:\\qe-link-fixture\\elsewhere";
  }
  MakeFile(elsewhere + L"\\precious.txt");
  CreateDirectoryW((elsewhere + L"\\inner").c_str(), nullptr);
  MakeFile(elsewhere + L"\\inner\\also.txt");
  MakeFile(cache + L"\\stale.htm");
  ASSERT_TRUE(FileExists(cache + L"\\link\\precious.txt"));  // the link really leads there
  ASSERT_NE(GetFileAttributesW((cache + L"\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  DeleteFolderContents(cache, false);

  EXPECT_FALSE(FileExists(cache + L"\\stale.htm"));
  EXPECT_TRUE(FileExists(elsewhere + L"\\precious.txt"));
  EXPECT_TRUE(FileExists(elsewhere + L"\\inner\\also.txt"));
}

TEST(CacheCleaner, UrlCacheLosesEverythingButCookies) {
  auto commit = [](const wchar_t* url, DWORD type) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url, 0, L"txt", file, 0)) return false;
    WriteFileBytes(file, "cached");
    FILETIME none{};
    return CommitUrlCacheEntryW(url, file, none, none, type, nullptr, 0, nullptr, nullptr) != 0;
  };
  auto present = [](const wchar_t* url) {
    DWORD size = 0;
    GetUrlCacheEntryInfoW(url, nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  };
  const wchar_t* page = L"http://127.0.0.1:8480/cached-page.html";
  const wchar_t* script = L"http://127.0.0.1:8480/cached-script.js";
  const wchar_t* cookie = L"Cookie:player@127.0.0.1/";
  ASSERT_TRUE(commit(page, NORMAL_CACHE_ENTRY));
  ASSERT_TRUE(commit(script, NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY));
  ASSERT_TRUE(commit(cookie, COOKIE_CACHE_ENTRY));
  ASSERT_TRUE(present(page));

  DeleteUrlCache();

  EXPECT_FALSE(present(page));
  EXPECT_FALSE(present(script));
  EXPECT_TRUE(present(cookie));
}

TEST(CacheCleaner, EachStartRunsItsOwnWorkerAndTellsThePlayer) {
  MessageBoxAnswerer answerer;
  ASSERT_TRUE(StartClearCacheWorker());
  ASSERT_TRUE(StartClearCacheWorker());
  ASSERT_TRUE(answerer.WaitForCount(2, 60000));
  for (const auto& box : answerer.Seen()) {
    EXPECT_EQ(box.caption, L"清除提示");
    EXPECT_EQ(box.text, L"清除缓存成功");
  }
}
