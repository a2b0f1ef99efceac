// SPDX-License-Identifier: MIT
#include "PendingTexts.h"

namespace vclqt::detail {

void PendingTexts::Reset(QSize size) {
  const int columns = std::max(0, (size.width() + (1 << kTileShift) - 1) >> kTileShift);
  const int rows = std::max(0, (size.height() + (1 << kTileShift) - 1) >> kTileShift);
  if (columns != m_columns || rows != m_rows) {
    m_tiles.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), {});
    m_columns = columns;
    m_rows = rows;
  } else if (m_tileEntries != 0) {
    for (auto& list : m_tiles) list.clear();
  }
  m_heads.clear();
  m_texts.clear();
  m_free.clear();
  m_live = 0;
  m_tileEntries = 0;
  m_clear = QRect();
}

void PendingTexts::Add(PendingText text, const QRect& part) {
  const QRect inside = part.intersected(QRect(0, 0, m_columns << kTileShift, m_rows << kTileShift));
  if (inside.isEmpty()) return;
  text.parts[0] = inside;
  text.partCount = 1;
  if (m_clear.intersects(inside)) m_clear = QRect();
  std::uint32_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(m_heads.size());
    m_heads.emplace_back();
    m_texts.emplace_back();
  }
  m_texts[index] = std::move(text);
  Head& head = m_heads[index];
  head.bounds = inside;
  head.live = true;
  ++m_live;
  Index(index);
  // A text that shrinks stays listed in tiles it has left until they are
  // searched; should such entries pile up, the lists are made again.
  if (m_tileEntries > 4 * m_live + 4096) Rebuild();
}

void PendingTexts::Index(std::uint32_t index) {
  const QRect& b = m_heads[index].bounds;
  for (int r = b.top() >> kTileShift; r <= (b.bottom() >> kTileShift); ++r) {
    for (int c = b.left() >> kTileShift; c <= (b.right() >> kTileShift); ++c) {
      m_tiles[static_cast<std::size_t>(r * m_columns + c)].push_back(index);
      ++m_tileEntries;
    }
  }
}

void PendingTexts::Rebuild() {
  for (auto& list : m_tiles) list.clear();
  m_tileEntries = 0;
  for (std::uint32_t i = 0; i < m_heads.size(); ++i) {
    if (m_heads[i].live) Index(i);
  }
}

void PendingTexts::Remove(std::uint32_t index) {
  Head& head = m_heads[index];
  const QRect& b = head.bounds;
  for (int r = b.top() >> kTileShift; r <= (b.bottom() >> kTileShift); ++r) {
    for (int c = b.left() >> kTileShift; c <= (b.right() >> kTileShift); ++c) {
      auto& list = m_tiles[static_cast<std::size_t>(r * m_columns + c)];
      const auto it = std::find(list.begin(), list.end(), index);
      if (it == list.end()) continue;
      *it = list.back();
      list.pop_back();
      --m_tileEntries;
    }
  }
  head.live = false;
  head.bounds = QRect();
  m_texts[index] = PendingText{};
  --m_live;
  m_free.push_back(index);
}

int PendingTexts::Subtract(const PendingText& text, const QRect& cut,
                           std::array<QRect, PendingText::kMaxParts>& out) {
  int count = 0;
  auto put = [&](const QRect& r) {
    if (count == PendingText::kMaxParts) {
      count = -1;
      return false;
    }
    out[static_cast<std::size_t>(count++)] = r;
    return true;
  };
  for (int i = 0; i < text.partCount; ++i) {
    const QRect& part = text.parts[static_cast<std::size_t>(i)];
    const QRect common = part.intersected(cut);
    if (common.isEmpty()) {
      if (!put(part)) return -1;
      continue;
    }
    // What is left of the part: the bands above and below the cut across its
    // whole width, then the pieces left and right of it.
    if (common.top() > part.top() &&
        !put(QRect(part.left(), part.top(), part.width(), common.top() - part.top()))) {
      return -1;
    }
    if (common.bottom() < part.bottom() &&
        !put(QRect(part.left(), common.bottom() + 1, part.width(),
                   part.bottom() - common.bottom()))) {
      return -1;
    }
    if (common.left() > part.left() &&
        !put(QRect(part.left(), common.top(), common.left() - part.left(), common.height()))) {
      return -1;
    }
    if (common.right() < part.right() &&
        !put(QRect(common.right() + 1, common.top(), part.right() - common.right(),
                   common.height()))) {
      return -1;
    }
  }
  return count;
}

}  // namespace vclqt::detail
