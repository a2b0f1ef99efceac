// SPDX-License-Identifier: MIT
// Texts on a plain background whose drawing a raster device puts off until
// their pixels are needed, so that a text covered by what is drawn after it
// is never rasterised.
//
// Such a text (a TextRect over its own fill, with no ready pixel block) leaves
// every pixel outside its clip alone, and inside the clip its pixels depend
// only on the text and the fill colour. While none of the clip's pixels has
// been touched since the fill, drawing the text later gives the same pixels
// as drawing it at once. The device therefore keeps, for each pending text,
// the part of its clip still untouched, as a few rectangles: an opaque write
// over part of it (a fill, a copied block) only takes that part away, a text
// whose part is gone is dropped, and anything that blends with or reads those
// pixels has the text drawn first. The parts of different pending texts never
// overlap, since each text's fill takes away what lay under it.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vclqt::detail {

class FontEntry;
struct TextEntry;

struct PendingText {
  // Most rectangles a text's remaining part is kept in; a write that would
  // leave more has the text drawn first.
  static constexpr int kMaxParts = 8;

  FontEntry* font = nullptr;
  TextEntry* entry = nullptr;  // null: a text its font does not keep, in `text`
  std::string text;
  QPoint origin;  // top-left of the text cell, device pixels
  QColor ink;
  std::array<QRect, kMaxParts> parts{};
  int partCount = 0;
};

// The pending texts of one device, found by the tiles of the image they lie on.
class PendingTexts {
 public:
  bool Empty() const noexcept { return m_live == 0; }
  std::size_t Count() const noexcept { return m_live; }

  // Forgets every pending text and fits the tiles to an image of `size`.
  void Reset(QSize size);
  // A text whose clip `part` has just been filled and not drawn on since.
  void Add(PendingText text, const QRect& part);

  // `area` is about to be overwritten with pixels that do not depend on what
  // is there: the texts lose that part. `draw` is called first for a text
  // that would be left in more parts than it may have.
  template <class Draw>
  void Overwrite(const QRect& area, Draw&& draw);
  // The pixels of `area` are about to be read or blended with: the texts
  // with a part in it are drawn (through `draw`) and forgotten.
  template <class Draw>
  void Take(const QRect& area, Draw&& draw);
  // Every pending text is drawn and forgotten.
  template <class Draw>
  void TakeAll(Draw&& draw);

 private:
  // What a search looks at, apart from the texts themselves.
  struct Head {
    QRect bounds;  // of the parts
    std::uint32_t visit = 0;
    bool live = false;
  };
  static constexpr int kTileShift = 6;  // 64 x 64 device pixels

  // Calls f(slot index) once for each live text whose bounds meet area,
  // pruning tile lists of what no longer lies there. Invariant: the list of
  // a tile holds every live text whose bounds meet the tile (and perhaps
  // entries of texts gone or shrunk away, until the tile is walked).
  template <class F>
  void ForEachMeeting(const QRect& area, F&& f);
  // Forgets a text and takes it out of the tiles it lies on.
  void Remove(std::uint32_t index);
  void Index(std::uint32_t index);
  static bool Meet(const QRect& a, const QRect& b) noexcept {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
  }
  void Rebuild();
  // The parts of text less cut, into out: their number, or -1 when they
  // would take more than kMaxParts rectangles.
  static int Subtract(const PendingText& text, const QRect& cut,
                      std::array<QRect, PendingText::kMaxParts>& out);

  std::vector<Head> m_heads;
  std::vector<PendingText> m_texts;
  std::vector<std::uint32_t> m_free;
  std::vector<std::vector<std::uint32_t>> m_tiles;
  int m_columns = 0;
  int m_rows = 0;
  std::size_t m_live = 0;
  std::size_t m_tileEntries = 0;
  std::uint32_t m_visit = 0;
  std::vector<std::uint32_t> m_meeting;  // gathered by ForEachMeeting
  QRect m_clear;                         // no pending text has a part in it
};

template <class F>
void PendingTexts::ForEachMeeting(const QRect& area, F&& f) {
  if (m_live == 0 || area.isEmpty()) return;
  const int c0 = std::max(0, area.left() >> kTileShift);
  const int r0 = std::max(0, area.top() >> kTileShift);
  const int c1 = std::min(m_columns - 1, area.right() >> kTileShift);
  const int r1 = std::min(m_rows - 1, area.bottom() >> kTileShift);
  if (c0 > c1 || r0 > r1) return;
  if (++m_visit == 0) {
    for (Head& h : m_heads) h.visit = 0;
    m_visit = 1;
  }
  // The texts are gathered first and handed to f afterwards, so that f may
  // change or remove them while no tile list is being walked.
  m_meeting.clear();
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const QRect tile(c << kTileShift, r << kTileShift, 1 << kTileShift, 1 << kTileShift);
      std::vector<std::uint32_t>& list = m_tiles[static_cast<std::size_t>(r * m_columns + c)];
      for (std::size_t i = 0; i < list.size();) {
        const std::uint32_t index = list[i];
        Head& head = m_heads[index];
        if (!head.live || !Meet(head.bounds, tile)) {
          // Gone, or shrunk away from this tile.
          list[i] = list.back();
          list.pop_back();
          --m_tileEntries;
          continue;
        }
        ++i;
        if (head.visit == m_visit) continue;
        head.visit = m_visit;
        if (Meet(head.bounds, area)) m_meeting.push_back(index);
      }
    }
  }
  for (const std::uint32_t index : m_meeting) f(index);
}

template <class Draw>
void PendingTexts::Overwrite(const QRect& area, Draw&& draw) {
  // A fill inside the last one, with no text put off since, meets none.
  if (m_live == 0 || m_clear.contains(area)) return;
  ForEachMeeting(area, [&](std::uint32_t index) {
    PendingText& text = m_texts[index];
    if (std::none_of(text.parts.begin(), text.parts.begin() + text.partCount,
                     [&](const QRect& part) { return Meet(part, area); })) {
      return;
    }
    std::array<QRect, PendingText::kMaxParts> parts;
    const int count = Subtract(text, area, parts);
    if (count < 0) draw(text);  // too many pieces to keep: drawn now
    if (count <= 0) {
      Remove(index);
      return;
    }
    text.parts = parts;
    text.partCount = count;
    QRect bounds;
    for (int i = 0; i < count; ++i) bounds |= parts[static_cast<std::size_t>(i)];
    m_heads[index].bounds = bounds;
  });
  m_clear = area;
}

template <class Draw>
void PendingTexts::Take(const QRect& area, Draw&& draw) {
  ForEachMeeting(area, [&](std::uint32_t index) {
    const PendingText& text = m_texts[index];
    for (int i = 0; i < text.partCount; ++i) {
      if (Meet(text.parts[static_cast<std::size_t>(i)], area)) {
        draw(text);
        Remove(index);
        return;
      }
    }
  });
}

template <class Draw>
void PendingTexts::TakeAll(Draw&& draw) {
  if (m_live == 0) return;
  for (std::uint32_t i = 0; i < m_heads.size(); ++i) {
    if (m_heads[i].live) draw(m_texts[i]);
  }
  Reset(QSize(m_columns << kTileShift, m_rows << kTileShift));
}

}  // namespace vclqt::detail
