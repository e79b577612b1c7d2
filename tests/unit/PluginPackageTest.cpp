#include "PluginPackage.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppFolders.h"
#include "InstallLayout.h"
#include "ServicePlugin.h"
#include "TempFolder.h"
#include "Text.h"
#include "ZipArchive.h"
#include "resource.h"

namespace {
std::set<std::wstring> Names(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) names.insert(data.cFileName);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

std::string BuiltPlugin() { return ReadFileBytes(ProgramFolder() + InstallLayout::kPluginName); }
}  // namespace

TEST(PluginPackage, IsAChineseResourceHoldingOnlyTheDeflatedPlugin) {
  EXPECT_NE(FindResourceExW(nullptr, TEXT(RT_PLUGIN_NAME), MAKEINTRESOURCEW(IDR_PLUGIN),
                            MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)),
            nullptr);
  TempFolder temp;
  ASSERT_TRUE(WritePluginResource(temp / L"package.zip"));
  HZIPARCHIVE archive = nullptr;
  ASSERT_EQ(ZipOpen(temp / L"package.zip", &archive), kZipOk);
  ZipEntry entry;
  ASSERT_EQ(ZipGetEntry(archive, -1, &entry), kZipOk);
  EXPECT_EQ(entry.index, 1);
  ASSERT_EQ(ZipGetEntry(archive, 0, &entry), kZipOk);
  EXPECT_EQ(entry.name, InstallLayout::kPluginName);
  EXPECT_EQ(entry.uncompressedSize, BuiltPlugin().size());
  EXPECT_LT(entry.compressedSize, entry.uncompressedSize);
  EXPECT_EQ(ZipClose(archive), kZipOk);
}

TEST(PluginPackage, UnpacksOnlyWhenThePluginIsMissing) {
  const std::string built = BuiltPlugin();
  ASSERT_FALSE(built.empty());

  // Missing: it appears beside the program, the archive is gone.
  TempFolder fresh;
  UnpackPluginPackage(fresh.Path());
  EXPECT_EQ(ReadFileBytes(fresh / InstallLayout::kPluginName), built);
  EXPECT_EQ(Names(fresh.Path()), std::set<std::wstring>{InstallLayout::kPluginName});

  // An archive left by an earlier run is overwritten and removed as well.
  TempFolder leftover;
  ASSERT_TRUE(WriteFileBytes(leftover / L"main.zip", "half of an old archive"));
  UnpackPluginPackage(leftover.Path());
  EXPECT_EQ(ReadFileBytes(leftover / InstallLayout::kPluginName), built);
  EXPECT_EQ(Names(leftover.Path()), std::set<std::wstring>{InstallLayout::kPluginName});

  // Present: nothing is written, whatever it holds.
  TempFolder present;
  ASSERT_TRUE(WriteFileBytes(present / InstallLayout::kPluginName, "the player's own copy"));
  UnpackPluginPackage(present.Path());
  EXPECT_EQ(ReadFileBytes(present / InstallLayout::kPluginName), "the player's own copy");
  EXPECT_EQ(Names(present.Path()), std::set<std::wstring>{InstallLayout::kPluginName});
}

// Clients of one install starting together take turns: when each one's
// unpacking returns, the whole plugin is in place and nothing else is left.
TEST(PluginPackage, ClientsUnpackingTogetherEachFindTheWholePlugin) {
  const std::string built = BuiltPlugin();
  ASSERT_FALSE(built.empty());
  TempFolder fresh;
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(go, nullptr);
  std::atomic<int> whole{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&] {
      WaitForSingleObject(go, INFINITE);
      UnpackPluginPackage(fresh.Path());
      if (ReadFileBytes(fresh / InstallLayout::kPluginName) == built) ++whole;
    });
  }
  SetEvent(go);
  for (std::thread& client : clients) client.join();
  CloseHandle(go);
  EXPECT_EQ(whole.load(), 4);
  EXPECT_EQ(Names(fresh.Path()), std::set<std::wstring>{InstallLayout::kPluginName});
}

// A program folder deeper than 260 characters, as the system names it and
// in its extended form: the package is written, extracted (through a
// temporary file beside its target) and removed there, and the plugin loads
// from there.
TEST(PluginPackage, UnpacksAndLoadsInAFolderDeeperThanThePathLimit) {
  for (const wchar_t* prefix : {L"", L"\\\\?\\"}) {
    SCOPED_TRACE(WideToUtf8(prefix));
    TempFolder temp;
    std::wstring deep = temp.Path();
    for (int level = 0; level < 5; ++level) {
      deep += std::wstring(60, static_cast<wchar_t>(L'a' + level)) + L"\\";
      ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    ASSERT_GT((deep + InstallLayout::kPluginName).size(), 300u);
    UnpackPluginPackage(prefix + deep);
    EXPECT_EQ(ReadFileBytes(L"\\\\?\\" + deep + InstallLayout::kPluginName), BuiltPlugin());
    EXPECT_EQ(Names(L"\\\\?\\" + deep), std::set<std::wstring>{InstallLayout::kPluginName});  // no archive, no temporary file

    HMODULE plugin = LoadServicePluginModule(deep + InstallLayout::kPluginName);
    ASSERT_NE(plugin, nullptr);
    EXPECT_NE(GetProcAddress(plugin, "init"), nullptr);
    FreeLibrary(plugin);  // no poll was started: the library goes, and its folder can
    EXPECT_TRUE(RemovePath(L"\\\\?\\" + temp.Path()));
  }
}

TEST(AppFolders, ExecutableAndDataFolders) {
  EXPECT_EQ(GetExeFolder(), ProgramFolder());

  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)));
  const std::wstring expected = std::wstring(appData) + L"\\Zanduwd\\";
  RemoveDirectoryW(expected.c_str());  // only if empty: a player's data is never removed
  EXPECT_EQ(GetDataFolder(), expected);
  EXPECT_TRUE(FolderExists(expected));
}
