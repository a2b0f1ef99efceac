// SPDX-License-Identifier: MIT
// The texts a raster device puts off (qt/driver/PendingTexts.cpp, built into
// this test), held to a model: each text keeps exactly the part of its clip
// that nothing has overwritten since it was added; it is drawn when that
// part is read or blended with, or when it would take more rectangles than it
// may, and dropped unseen when the part is gone.
#include <gtest/gtest.h>

#include <QRegion>
#include <map>
#include <random>
#include <set>
#include <string>

#include "PendingTexts.h"

namespace {

using vclqt::detail::PendingText;
using vclqt::detail::PendingTexts;

QRegion PartsOf(const PendingText& text) {
  QRegion region;
  for (int i = 0; i < text.partCount; ++i) {
    const QRect& part = text.parts[static_cast<std::size_t>(i)];
    EXPECT_FALSE(region.intersects(part)) << "parts of one text overlap";
    region += part;
  }
  return region;
}

TEST(PendingTexts, EachTextKeepsWhatNothingHasOverwrittenSince) {
  const QRect image(0, 0, 300, 200);
  std::mt19937 random(16);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const auto anyRect = [&] {
    const int x = pick(-20, 300), y = pick(-20, 200);
    return QRect(x, y, pick(1, 120), pick(1, 80));
  };
  for (int round = 0; round < 40; ++round) {
    PendingTexts pending;
    pending.Reset(image.size());
    std::map<std::string, QRegion> model;  // the texts pending, by name
    std::set<std::string> drawn;
    int next = 0;
    const auto draw = [&](const PendingText& t) {
      EXPECT_TRUE(model.count(t.text)) << "drew " << t.text << ", which is not pending";
      EXPECT_TRUE(PartsOf(t).xored(model[t.text]).isEmpty()) << t.text << " when drawn";
      drawn.insert(t.text);
    };
    for (int step = 0; step < 300; ++step) {
      drawn.clear();
      const QRect area = anyRect();
      const QRect visible = area.intersected(image);
      const int op = pick(0, 9);
      if (op < 8) {
        // An opaque fill: texts lose that part, or are drawn when what would
        // be left takes too many rectangles.
        pending.Overwrite(visible, draw);
        for (auto it = model.begin(); it != model.end();) {
          if (drawn.count(it->first) != 0) {
            it = model.erase(it);
            continue;
          }
          it->second -= visible;
          it = it->second.isEmpty() ? model.erase(it) : std::next(it);
        }
        if (op < 4) {
          // A TextRect over that fill: its text is put off.
          PendingText text;
          text.text = "t" + std::to_string(next++);
          pending.Add(text, visible);
          if (!visible.isEmpty()) model[text.text] = QRegion(visible);
        }
      } else {
        // Pixels read or blended with: exactly the texts with a part there are drawn.
        pending.Take(visible, draw);
        for (auto it = model.begin(); it != model.end();) {
          const bool meets = it->second.intersects(visible);
          EXPECT_EQ(drawn.count(it->first) != 0, meets) << it->first << " at step " << step;
          it = meets ? model.erase(it) : std::next(it);
        }
      }
      ASSERT_EQ(pending.Count(), model.size()) << "round " << round << ", step " << step;
    }
    drawn.clear();
    pending.TakeAll(draw);
    std::set<std::string> all;
    for (const auto& entry : model) all.insert(entry.first);
    EXPECT_EQ(drawn, all) << "round " << round << ": every text left is drawn at the end";
    EXPECT_TRUE(pending.Empty());
  }
}

}  // namespace
