/*
 * Tests the cache cleaner against real temporary folders, the WinINet URL cache and the clearing
 * workers. DeleteFolderContents empties a folder, optionally keeping desktop.ini files, and never
 * descends through a folder link. DeleteUrlCache removes every entry except cookies.
 * StartClearCacheWorker runs at most kMaxClearCacheWorkers at once, and each worker ends only
 * after its "清除提示" box is answered. MessageBoxAnswerer answers those boxes and records what they
 * said.
 */
#include "CacheCleaner.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <functional>
#include <string>
#include <vector>

#include "FolderLink.h"
#include "MessageBoxAnswerer.h"
#include "TempFolder.h"

namespace {
// Attributes are set after writing, so the file can be created before it becomes read-only or
// hidden.
void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(WriteFileBytes(path, "x")) << path.c_str();
  SetFileAttributesW(path.c_str(), attributes);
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

  // Path() ends with a backslash, which substr drops. With false, desktop.ini files are kept in
  // any letter case. The call returns 1 for an existing folder and 0 for a missing one.
  EXPECT_EQ(DeleteFolderContents(cache.Path().substr(0, cache.Path().size() - 1), false), 1);

  EXPECT_FALSE(FileExists(cache / L"a.htm"));
  EXPECT_FALSE(FileExists(cache / L"locked.js"));
  EXPECT_TRUE(FileExists(cache / L"desktop.ini"));
  EXPECT_FALSE(FileExists(cache / L"sub\\b.png"));
  // A folder that keeps a desktop.ini stays. Empty and nested folders go, even when a read-only
  // file was inside.
  EXPECT_TRUE(FileExists(cache / L"sub\\Desktop.INI"));  // so "sub" stays too
  EXPECT_FALSE(FolderExists(cache / L"empty"));
  EXPECT_FALSE(FolderExists(cache / L"deep"));
  EXPECT_TRUE(FolderExists(cache.Path()));

  // With true, the desktop.ini files go as well, and so does the folder that held only one.
  EXPECT_EQ(DeleteFolderContents(cache.Path().substr(0, cache.Path().size() - 1), true), 1);
  EXPECT_FALSE(FileExists(cache / L"desktop.ini"));
  EXPECT_FALSE(FolderExists(cache / L"sub"));
  EXPECT_EQ(DeleteFolderContents(cache / L"missing", false), 0);
}

TEST(CacheCleaner, NeverFollowsALinkOutOfTheFolder) {
  TempFolder cache;
  TempFolder elsewhere;
  MakeFile(elsewhere / L"precious.txt");
  CreateDirectoryW((elsewhere / L"inner").c_str(), nullptr);
  MakeFile(elsewhere / L"inner\\also.txt");
  MakeFile(cache / L"stale.htm");
  const std::wstring link = cache / L"link";
  // The link points at the other temp folder, and the next two checks make sure it truly leads
  // there and is a reparse point.
  ASSERT_TRUE(CreateFolderLink(link, elsewhere.Path().substr(0, elsewhere.Path().size() - 1)));
  ASSERT_TRUE(FileExists(link + L"\\precious.txt"));  // the link really leads there
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  DeleteFolderContents(cache.Path().substr(0, cache.Path().size() - 1), false);

  EXPECT_FALSE(FileExists(cache / L"stale.htm"));
  // The target's files survive, so the cleaner did not recurse through the link.
  EXPECT_TRUE(FileExists(elsewhere / L"precious.txt"));
  EXPECT_TRUE(FileExists(elsewhere / L"inner\\also.txt"));
  RemoveFolderLink(link);
}

TEST(CacheCleaner, UrlCacheLosesEverythingButCookies) {
  auto commit = [](const wchar_t* url, DWORD type) {
    wchar_t file[MAX_PATH] = {};
    // Creates the cache file, writes to it and commits it with the given entry type and zero
    // times.
    if (!CreateUrlCacheEntryW(url, 0, L"txt", file, 0)) return false;
    WriteFileBytes(file, "cached");
    FILETIME none{};
    return CommitUrlCacheEntryW(url, file, none, none, type, nullptr, 0, nullptr, nullptr) != 0;
  };
  auto present = [](const wchar_t* url) {
    DWORD size = 0;
    // With no buffer, the call fails with ERROR_INSUFFICIENT_BUFFER only when the entry exists.
    GetUrlCacheEntryInfoW(url, nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  };
  const wchar_t* page = L"http://127.0.0.1:8480/cached-page.html";
  const wchar_t* script = L"http://127.0.0.1:8480/cached-script.js";
  const wchar_t* cookie = L"Cookie:player@127.0.0.1/";
  ASSERT_TRUE(commit(page, NORMAL_CACHE_ENTRY));
  // Sticky entries are removed as well, and only the cookie entry survives.
  ASSERT_TRUE(commit(script, NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY));
  ASSERT_TRUE(commit(cookie, COOKIE_CACHE_ENTRY));
  ASSERT_TRUE(present(page));

  DeleteUrlCache();

  EXPECT_FALSE(present(page));
  EXPECT_FALSE(present(script));
  EXPECT_TRUE(present(cookie));
}

namespace {
// Polls every 20 ms and gives up once the tick count passes the deadline.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

BOOL CALLBACK CountClearingBox(HWND hwnd, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t caption[16] = {};
  // Titles are read into 16 characters, so a longer title is cut and never matches.
  GetWindowTextW(hwnd, caption, 16);
  if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && std::wstring(caption) == L"清除提示") {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

int OpenClearingBoxes() {
  int count = 0;
  EnumWindows(&CountClearingBox, reinterpret_cast<LPARAM>(&count));
  return count;
}
}  // namespace

// A player who clicks on and never answers gets a bounded number of
// clearings, each waiting with its box; once answered, the tray clears again.
TEST(CacheCleaner, ClearingsWaitingOnTheirAnswerAreBounded) {
  // Starts from no running workers, since earlier tests may still have some finishing.
  ASSERT_TRUE(WaitFor([] { return ClearCacheWorkersRunning() == 0; }, 30000));
  for (int i = 0; i < kMaxClearCacheWorkers; ++i) ASSERT_TRUE(StartClearCacheWorker()) << i;
  EXPECT_FALSE(StartClearCacheWorker());
  ASSERT_TRUE(WaitFor([] { return OpenClearingBoxes() == kMaxClearCacheWorkers; }, 60000)) << OpenClearingBoxes();
  // A worker still counts against the bound while its box waits for an answer.
  EXPECT_FALSE(StartClearCacheWorker()) << "a box still open";
  EXPECT_EQ(ClearCacheWorkersRunning(), kMaxClearCacheWorkers);

  MessageBoxAnswerer answerer;
  ASSERT_TRUE(answerer.WaitForCount(kMaxClearCacheWorkers, 10000));
  ASSERT_TRUE(WaitFor([] { return ClearCacheWorkersRunning() == 0; }, 10000));
  ASSERT_TRUE(StartClearCacheWorker());
  // The new worker's box is the (kMaxClearCacheWorkers + 1)th one the answerer sees.
  ASSERT_TRUE(answerer.WaitForCount(kMaxClearCacheWorkers + 1, 60000));
  EXPECT_TRUE(WaitFor([] { return ClearCacheWorkersRunning() == 0; }, 10000));
}

TEST(CacheCleaner, EachStartRunsItsOwnWorkerAndTellsThePlayer) {
  MessageBoxAnswerer answerer;
  ASSERT_TRUE(StartClearCacheWorker());
  ASSERT_TRUE(StartClearCacheWorker());
  // Two starts give two separate boxes, and each reports success.
  ASSERT_TRUE(answerer.WaitForCount(2, 60000));
  for (const auto& box : answerer.Seen()) {
    EXPECT_EQ(box.caption, L"清除提示");
    EXPECT_EQ(box.text, L"清除缓存成功");
  }
}
