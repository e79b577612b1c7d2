/*
 * Checks the PNG and icon resources against SkinTable and the SkinImage loader. Each table skin
 * must load with the table's size, and its length along the strip must divide by its cell count.
 * The set of PNG ids must equal the table ids offset by 0, IDP_SET_150 and IDP_SET_200, all in one
 * language. Colour type and interlacing are read straight from each file's IHDR chunk, because
 * GDI+ decoding hides them. SkinImage must leave its old image on a failed load, reject
 * undecodable bytes, and carry its image and backing block through moves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GdiplusTest.h"
#include "SkinDraw.h"
#include "SkinImage.h"
#include "SkinTable.h"
#include "skin_ids.h"

namespace {
class SkinImageTest : public GdiplusTest {};

// Callbacks for the resource enumerations: param carries a pointer to the set, names given as
// strings are skipped, and TRUE keeps the enumeration going.
BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::set<UINT>*>(param)->insert(LOWORD(name));
  return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::set<WORD>*>(param)->insert(language);
  return TRUE;
}
}  // namespace

TEST_F(SkinImageTest, EveryTableSkinLoadsFromOurResourcesWithItsSizeAndCells) {
  for (const SkinInfo& skin : SkinTable()) {
    SCOPED_TRACE(skin.id);
    SkinImage image;
    ASSERT_TRUE(LoadPngResource(skin.id, image));
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), skin.width);
    EXPECT_EQ(image.Height(), skin.height);
    const int along = skin.strip == Strip::Vertical ? skin.height : skin.width;
    EXPECT_EQ(along % skin.cells, 0);
  }
}

TEST_F(SkinImageTest, ResourcesHoldExactlyTheTableInChineseLanguage) {
  std::set<UINT> ids;
  EnumResourceNamesW(GetModuleHandleW(nullptr), L"PNG", CollectId, reinterpret_cast<LONG_PTR>(&ids));
  std::set<UINT> expected;  // the 1x, 1.5x and 2x sets
  for (const SkinInfo& skin : SkinTable()) {
    // Each skin exists once per scale, so expected holds three ids per table entry.
    for (UINT base : {0, IDP_SET_150, IDP_SET_200}) expected.insert(base + skin.id);
  }
  EXPECT_EQ(ids, expected);
  std::set<WORD> languages;
  EnumResourceLanguagesW(GetModuleHandleW(nullptr), L"PNG", MAKEINTRESOURCEW(IDP_MAIN_FACE), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  // 2052 is LANGID 0x0804, Chinese (PRC).
  EXPECT_EQ(languages, std::set<WORD>{2052});
}

TEST_F(SkinImageTest, ColourTypesFollowTheTable) {
  // Read from the files' headers: GDI+ decodes every type to what it likes.
  const std::set<UINT> opaque{IDP_GAME_CLOSE, IDP_GAME_MAXIMIZE, IDP_GAME_MINIMIZE, IDP_GAME_RESTORE,
                              IDP_LINK_FORUM, IDP_LINK_PAY,      IDP_LINK_SERVICE,  IDP_LINK_HOME,
                              IDP_BOSS_FACE,  IDP_SETTINGS_FRAME};
  HMODULE module = GetModuleHandleW(nullptr);
  for (const SkinInfo& skin : SkinTable()) {
    for (UINT base : {0, IDP_SET_150, IDP_SET_200}) {
      SCOPED_TRACE(base + skin.id);
      HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(base + skin.id), L"PNG");
      ASSERT_TRUE(info);
      // 33 bytes is the smallest file that holds an IHDR: the 8-byte signature, 4 bytes of length,
      // 4 of type, 13 of data and 4 of CRC.
      ASSERT_GE(SizeofResource(module, info), 33u);
      const auto* png = static_cast<const unsigned char*>(LockResource(LoadResource(module, info)));
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(png) + 12, 4), "IHDR");
      // IHDR data starts at byte 16: width 16–19, height 20–23, then bit depth 24, colour type 25,
      // compression 26, filter 27 and interlace 28.
      const int bitDepth = png[24], colourType = png[25], interlace = png[28];
      EXPECT_EQ(bitDepth, 8);
      if (skin.id == IDP_DIALOG_OK) {
        EXPECT_EQ(colourType, 3);  // palette
        EXPECT_EQ(interlace, 1);   // Adam7
      } else {
        EXPECT_EQ(colourType, opaque.count(skin.id) ? 2 : 6);  // RGB or RGBA
        EXPECT_EQ(interlace, 0);
      }
    }
  }
}

TEST_F(SkinImageTest, MissingIdFailsAndLeavesTheImageAsItWas) {
  SkinImage empty;
  EXPECT_FALSE(LoadPngResource(9999, empty));
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Width(), 0);

  SkinImage loaded;
  ASSERT_TRUE(LoadPngResource(IDP_GAME_CLEAR_CACHE, loaded));
  Gdiplus::Image* before = loaded.Get();
  // A failed load must leave the earlier image in place, both the same pointer and its width of
  // 75.
  EXPECT_FALSE(LoadPngResource(9999, loaded));
  EXPECT_EQ(loaded.Get(), before);
  EXPECT_EQ(loaded.Width(), 75);
}

TEST_F(SkinImageTest, UndecodableBytesAreAFailureNotAnEmptyImage) {
  const std::string junk = "\x89PNG\r\n\x1a\n this is not a picture";
  SkinImage image;
  // The bytes begin with the PNG signature but hold no valid chunks, so decoding fails rather than
  // yielding an empty image.
  EXPECT_FALSE(LoadImageBytes(junk.data(), junk.size(), image));
  EXPECT_FALSE(image);
  EXPECT_FALSE(LoadImageBytes(nullptr, 0, image));
}

TEST_F(SkinImageTest, MovingHandsOverTheImageAndItsBlock) {
  SkinImage a;
  ASSERT_TRUE(LoadPngResource(IDP_OPTION_BOX, a));
  SkinImage b(std::move(a));
  // The moved-from image is empty. Assigning into c replaces its logo, and the width of 24 is that
  // of the option box.
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  SkinImage c;
  ASSERT_TRUE(LoadPngResource(IDP_GAME_LOGO, c));
  c = std::move(b);
  EXPECT_EQ(c.Width(), 24);
  // The moved image still decodes from its block: draw it and read a ticked pixel back.
  DibCanvas canvas(24, 12);
  {
    Gdiplus::Graphics g(canvas.Dc());
    DrawWholeImage(g, c.Get(), 0, 0, 24, 12);
  }
  EXPECT_NE(canvas.Pixel(18, 6) & 0xFFFFFF, 0u);
}

TEST_F(SkinImageTest, IconComesInEverySizeTheShellAsksFor) {
  for (int size : {16, 24, 32, 48}) {
    SCOPED_TRACE(size);
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5), IMAGE_ICON, size, size, 0));
    ASSERT_TRUE(icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    // GetIconInfo creates these bitmaps for the caller, so both must be deleted.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}
