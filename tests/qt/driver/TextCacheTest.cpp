// SPDX-License-Identifier: MIT
// What the raster device's text cache keeps (qt/driver/TextCache.cpp, built
// into this test): a full font makes room at most once a picture, for texts
// drawn in neither that picture nor the one before, and otherwise keeps what
// it has, so a picture of more texts than a font keeps finds them again.
#include <gtest/gtest.h>

#include <string>

#include "TextCache.h"

namespace {

using vclqt::detail::TextCache;

// How many of texts prefix0 .. prefix(n-1) the font keeps when drawn in turn.
int Kept(vclqt::detail::FontEntry& font, const std::string& prefix, int n) {
  int kept = 0;
  for (int i = 0; i < n; ++i) kept += font.Text(prefix + std::to_string(i), false) != nullptr;
  return kept;
}

TEST(TextCache, AFullFontKeepsWhatItHasUntilItsTextsGoUndrawnForAPicture) {
  constexpr int kFull = static_cast<int>(TextCache::kTextsPerFont);
  TextCache cache;
  int drops = 0;
  cache.SetBeforeDrop([&] { ++drops; });
  vcl::TFont font;
  vclqt::detail::FontEntry& entry = cache.Select(font, 1);

  // A picture of more texts than a font keeps, painted again and again: the
  // first kFull are kept, and found again each time; the rest are not.
  for (int picture = 0; picture < 3; ++picture) {
    EXPECT_EQ(Kept(entry, "a", kFull + 500), kFull) << "picture " << picture;
    EXPECT_EQ(Kept(entry, "a", kFull), kFull) << "the kept ones, picture " << picture;
    cache.NextPicture();
  }
  EXPECT_EQ(drops, 0);

  // Other texts: the old ones were drawn in the picture before, so they stay
  // for one more picture; after a picture without them they make room.
  EXPECT_EQ(Kept(entry, "b", 100), 0);
  cache.NextPicture();
  EXPECT_EQ(Kept(entry, "b", 100), 100);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(Kept(entry, "a", 10), 10) << "room for new texts in the same picture";

  // Texts too long to keep are never kept, whatever room there is.
  EXPECT_EQ(entry.Text(std::string(TextCache::kMaxKeptText + 1, 'x'), false), nullptr);
  EXPECT_NE(entry.Text(std::string(TextCache::kMaxKeptText, 'x'), false), nullptr);
}

}  // namespace
