// Removing files, folders and keys never acts through a link.
#include <gtest/gtest.h>

#include <windows.h>

#include "FolderLink.h"
#include "Removal.h"
#include "TempFolder.h"

namespace {
// GetFileAttributesW returns INVALID_FILE_ATTRIBUTES on any failure to query the path, so here
// anything that cannot be queried counts as gone, not only a path that is missing.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder outside the tree being removed, with something in it, and an
// empty one: neither may be touched through a link.
struct Decoys {
  TempFolder folder;
  // Members are initialised in declaration order, so folder must stay declared above full and
  // empty, whose initialisers call its operator/.
  std::wstring full = folder / L"full";
  std::wstring empty = folder / L"empty";
  Decoys() {
    // The results of these setup calls are not checked. A failure shows up later as a failed
    // ExpectUntouched, not as a setup error.
    CreateDirectoryW(full.c_str(), nullptr);
    CreateDirectoryW(empty.c_str(), nullptr);
    WriteFileBytes(full + L"\\keep.txt", "decoy");
  }
  void ExpectUntouched() const {
    // Reading the file back through the real folder proves that neither the file nor its contents
    // were removed through a link.
    EXPECT_EQ(ReadFileBytes(full + L"\\keep.txt"), "decoy");
    EXPECT_TRUE(FolderExists(empty));
  }
};

// Wherever a link is met, what is reported must be what is there.
void ExpectHonest(bool reportedGone, const std::wstring& path) { EXPECT_EQ(reportedGone, !Exists(path)) << path; }
}  // namespace

// The read-only attribute set below makes a plain DeleteFileW fail, so RemoveTree must clear it
// before removing the file.
TEST(Removal, TreeWithNestedAndReadOnlyEntriesIsRemovedWhole) {
  TempFolder root;
  const std::wstring tree = root / L"tree";
  CreateDirectoryW(tree.c_str(), nullptr);
  CreateDirectoryW((tree + L"\\a").c_str(), nullptr);
  CreateDirectoryW((tree + L"\\a\\b").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(tree + L"\\a\\b\\deep.txt", "x"));
  ASSERT_TRUE(WriteFileBytes(tree + L"\\ro.txt", "x"));
  SetFileAttributesW((tree + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(RemoveTree(tree));
  EXPECT_FALSE(Exists(tree));
  // An absent path returns true. Calling it twice is not an error.
  EXPECT_TRUE(RemoveTree(tree));  // nothing there is nothing left
}

TEST(Removal, LinksAreNeverFollowed) {
  Decoys decoys;
  TempFolder root;
  const std::wstring tree = root / L"tree";
  CreateDirectoryW(tree.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(tree + L"\\own.txt", "own"));
  const std::wstring toFull = tree + L"\\toFull";
  const std::wstring toEmpty = tree + L"\\toEmpty";
  ASSERT_TRUE(CreateFolderLink(toFull, decoys.full));
  ASSERT_TRUE(CreateFolderLink(toEmpty, decoys.empty));

  // Asked for directly: a file, an empty folder, a tree.
  ExpectHonest(RemoveFile(toEmpty), toEmpty);
  decoys.ExpectUntouched();
  // The link points at an empty folder, yet RemoveEmptyFolder must report false rather than treat
  // the link as that folder.
  EXPECT_FALSE(RemoveEmptyFolder(toEmpty));
  decoys.ExpectUntouched();
  // Only honest reporting is required here. RemoveTree may take the link away or leave it, but it
  // may not empty the target behind it.
  ExpectHonest(RemoveTree(toFull), toFull);
  decoys.ExpectUntouched();

  // Met inside a tree: the rest of the tree goes.
  ExpectHonest(RemoveTree(tree), tree);
  decoys.ExpectUntouched();
  EXPECT_FALSE(Exists(tree + L"\\own.txt"));

  // Cleanup in case the removers left the links in place. The return values are ignored.
  RemoveFolderLink(toFull);
  RemoveFolderLink(toEmpty);
}

TEST(Removal, NoLinkBetweenSeesLinksAndFilesOnTheWay) {
  Decoys decoys;
  TempFolder root;
  // Drops the last character of Path(), which is taken to end in a separator, so that appending
  // L"\\real" gives exactly one backslash.
  const std::wstring anchor = root.Path().substr(0, root.Path().size() - 1);
  CreateDirectoryW((anchor + L"\\real").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(anchor + L"\\file", "x"));
  ASSERT_TRUE(CreateFolderLink(anchor + L"\\link", decoys.full));
  // Only the components between anchor and target are examined. The final name need not exist:
  // real holds no keep.txt.
  EXPECT_TRUE(NoLinkBetween(anchor, anchor + L"\\real\\keep.txt"));
  EXPECT_TRUE(NoLinkBetween(anchor, anchor + L"\\link"));  // the target itself is the remover's business
  EXPECT_FALSE(NoLinkBetween(anchor, anchor + L"\\link\\keep.txt"));
  // ".." must not hide the link. real\..\link\keep.txt still passes through link.
  EXPECT_FALSE(NoLinkBetween(anchor, anchor + L"\\real\\..\\link\\keep.txt"));
  // A plain file met part-way along the path is refused just as a link is.
  EXPECT_FALSE(NoLinkBetween(anchor, anchor + L"\\file\\x"));
  RemoveFolderLink(anchor + L"\\link");
}

TEST(Removal, EmptyFolderOnlyWhenEmpty) {
  TempFolder root;
  const std::wstring folder = root / L"f";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(folder + L"\\x", "x"));
  // Refusal must leave the contents alone, which the next line checks.
  EXPECT_FALSE(RemoveEmptyFolder(folder));
  EXPECT_EQ(ReadFileBytes(folder + L"\\x"), "x");
  DeleteFileW((folder + L"\\x").c_str());
  EXPECT_TRUE(RemoveEmptyFolder(folder));
  EXPECT_FALSE(Exists(folder));
}

TEST(Removal, ContentsExceptTheRunningProgram) {
  TempFolder root;
  const std::wstring folder = root / L"f";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(folder + L"\\sub\\x", "x"));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\a.txt", "x"));
  ASSERT_TRUE(WriteFileBytes(folder + L"\\unists.exe", "me"));
  // The kept name differs from the file on disk only in case, so the comparison must ignore case.
  // The call returns true even though one entry remains.
  EXPECT_TRUE(RemoveContentsExcept(folder, folder + L"\\UNISTS.EXE"));
  EXPECT_EQ(ReadFileBytes(folder + L"\\unists.exe"), "me");
  EXPECT_FALSE(Exists(folder + L"\\sub"));
  EXPECT_FALSE(Exists(folder + L"\\a.txt"));
}

TEST(Removal, RegistryTreeGoesWithValuesAndSubKeysSiblingsStay) {
  const std::wstring parent = L"Software\\QeRemovalTest";
  const std::wstring key = parent + L"\\qe";
  HKEY created = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key + L"\\a\\b").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                            nullptr),
            ERROR_SUCCESS);
  // Four bytes: L"x" and its terminator, two wchar_t of two bytes each.
  RegSetValueExW(created, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegCloseKey(created);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (parent + L"\\sibling").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &created, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(created);

  // The key holds a value and the nested subkeys a\b. All of it must go, while parent and its
  // other child remain.
  EXPECT_TRUE(RemoveRegistryTree(HKEY_CURRENT_USER, key));
  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (parent + L"\\sibling").c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
  RegCloseKey(opened);
  EXPECT_TRUE(RemoveRegistryTree(HKEY_CURRENT_USER, key));  // already gone
  // Cleanup of the whole test parent, including sibling.
  RegDeleteTreeW(HKEY_CURRENT_USER, parent.c_str());
}
