#include <gtest/gtest.h>

#include <cstring>

#include "GdiplusTest.h"
#include "SkinImage.h"
#include "SkinPreload.h"
#include "skin_ids.h"

namespace {
class SkinPreload : public GdiplusTest {
 protected:
  void TearDown() override { StopSkinPreload(); }
};

bool SamePixels(const SkinImage& a, const SkinImage& b) {
  return a && b && a.Width() == b.Width() && a.Height() == b.Height() &&
         std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.Width()) * a.Height() * 4) == 0;
}
}  // namespace

// What the window loads is what it would have decoded itself, whether the
// preloaded set has it at that DPI or not; each preloaded image is taken once.
TEST_F(SkinPreload, LoadingGivesTheSameArtWithOrWithoutThePreloadedSet) {
  StartSkinPreload({IDP_MAIN_FACE, IDP_MAIN_CLOSE}, [] { return 144; });
  struct Case {
    UINT id;
    int dpi;
    bool preloaded;
  } const cases[] = {
      {IDP_MAIN_FACE, 144, true},    // in the set
      {IDP_MAIN_FACE, 144, false},   // taken already: decoded again
      {IDP_MAIN_CLOSE, 96, false},   // in the set at another DPI
      {IDP_LINK_HOME, 144, false},   // not in the set
      {IDP_MAIN_CLOSE, 144, true},   // still there after the other DPI was asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " at " << c.dpi);
    SkinImage expected;
    ASSERT_TRUE(DecodePngResource(c.id, expected, c.dpi));
    SkinImage taken;
    EXPECT_EQ(TakePreloadedSkin(c.id, c.dpi, taken), c.preloaded);
    if (c.preloaded) {
      EXPECT_TRUE(SamePixels(taken, expected));
    }
  }
  StartSkinPreload({IDP_MAIN_FACE}, [] { return 96; });
  SkinImage expected, loaded;
  ASSERT_TRUE(DecodePngResource(IDP_MAIN_FACE, expected, 96));
  ASSERT_TRUE(LoadPngResource(IDP_MAIN_FACE, loaded, 96));
  EXPECT_TRUE(SamePixels(loaded, expected));
  EXPECT_EQ(loaded.Width(), expected.Width());
  SkinImage again;
  EXPECT_FALSE(TakePreloadedSkin(IDP_MAIN_FACE, 96, again)) << "the loaded image came from the set";
}

// Stopping waits for the worker and frees what nobody took (the heap check
// of this suite would show a leak); nothing is taken after that.
TEST_F(SkinPreload, StoppingFreesWhatWasNotTakenAndEndsTheSet) {
  StartSkinPreload({IDP_MAIN_FACE, IDP_MAIN_CLOSE, IDP_MAIN_MINIMIZE}, [] { return 96; });
  StopSkinPreload();
  SkinImage image;
  EXPECT_FALSE(TakePreloadedSkin(IDP_MAIN_FACE, 96, image));
  EXPECT_FALSE(image);
  EXPECT_TRUE(LoadPngResource(IDP_MAIN_FACE, image, 96));
}
