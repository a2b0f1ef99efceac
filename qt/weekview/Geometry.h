// SPDX-License-Identifier: MIT
// Where things lie in a WeekView's viewport, both ways: days <-> x, minutes
// of the day <-> y, lane rows <-> y. Everything painting, hit testing and
// keyboard code needs is named here once.
//
//   +------+-----------------------------+  0
//   |corner| day headings                |  headerHeight
//   |      | all-day lane (laneRows)     |  gridTop
//   +------+-----------------------------+
//   | time | timed grid, scrolled by     |
//   | labels| `scroll` pixels            |
//   +------+-----------------------------+  height
//
// In a right-to-left layout the time labels are on the right and day 0 is
// the rightmost column.
#pragma once

#include <QRect>
#include <algorithm>
#include <cmath>

namespace hebdora::weekview {

// The marks for events above and below the part of the grid in view: a
// triangle this wide either side of the day's centre and this high, 3 pixels
// from the grid's edge.
inline constexpr int kMarkHalfWidth = 6;
inline constexpr int kMarkHeight = 6;

struct Geometry {
  QSize size;    // the viewport
  int days = 7;  // 1..7
  bool rightToLeft = false;
  int timeColumnWidth = 0;  // the time labels
  int headerHeight = 0;     // the day headings
  int laneRowHeight = 0;    // one row of the all-day lane
  int laneRows = 0;         // rows shown (bars, and a "+N" row when they overflow)
  int lanePadding = 4;      // below the lane's rows
  int hourHeight = 48;
  int scroll = 0;  // grid pixels scrolled out at the top

  static constexpr int kMinutesPerDay = 24 * 60;

  int laneTop() const { return headerHeight; }
  int gridTop() const { return headerHeight + laneRows * laneRowHeight + lanePadding; }
  // The grid's left and right edges (the days' area), in viewport x.
  int daysLeft() const { return rightToLeft ? 0 : timeColumnWidth; }
  int daysRight() const {
    return rightToLeft ? std::max(0, size.width() - timeColumnWidth) : size.width();
  }
  int daysWidth() const { return std::max(0, daysRight() - daysLeft()); }
  int contentHeight() const { return 24 * hourHeight; }
  int visibleGridHeight() const { return std::max(0, size.height() - gridTop()); }
  int maximumScroll() const { return std::max(0, contentHeight() - visibleGridHeight()); }

  // Columns of days: [dayLeft, dayRight) in viewport x.
  int dayLeft(int day) const {
    return rightToLeft ? daysLeft() + daysWidth() - edge(day + 1) : daysLeft() + edge(day);
  }
  int dayRight(int day) const {
    return rightToLeft ? daysLeft() + daysWidth() - edge(day) : daysLeft() + edge(day + 1);
  }
  // The day under x, or -1 beside the days.
  int dayAt(int x) const {
    if (x < daysLeft() || x >= daysRight() || days <= 0 || daysWidth() == 0) return -1;
    int ltr = x - daysLeft();
    if (rightToLeft) ltr = daysWidth() - 1 - ltr;
    const int day = static_cast<int>(static_cast<long long>(ltr) * days / daysWidth());
    return std::clamp(day, 0, days - 1);
  }

  // Minutes since midnight <-> viewport y on the grid (scrolled).
  int minuteToY(int minute) const {
    return gridTop() - scroll + static_cast<int>(std::lround(minute * hourHeight / 60.0));
  }
  // The minute under y (0..1439), or -1 above or below the grid.
  int minuteAt(int y) const {
    if (y < gridTop() || y >= size.height() || hourHeight <= 0) return -1;
    const double minute = std::floor((y - gridTop() + scroll) * 60.0 / hourHeight);
    if (minute < 0 || minute >= kMinutesPerDay) return -1;
    return static_cast<int>(minute);
  }
  // The first and the last minute that the grid shows, fully or in part.
  int firstVisibleMinute() const {
    return std::clamp(scroll * 60 / std::max(1, hourHeight), 0, kMinutesPerDay);
  }
  int endVisibleMinute() const {
    return std::clamp(static_cast<int>(std::ceil((scroll + visibleGridHeight()) * 60.0 /
                                                 std::max(1, hourHeight))),
                      0, kMinutesPerDay);
  }

  // Lane rows <-> y.
  int laneRowTop(int row) const { return laneTop() + row * laneRowHeight; }
  int laneRowAt(int y) const {
    if (y < laneTop() || y >= gridTop() || laneRowHeight <= 0) return -1;
    return std::min((y - laneTop()) / laneRowHeight, std::max(0, laneRows - 1));
  }

  // The areas, in viewport coordinates.
  QRect headerArea() const { return QRect(daysLeft(), 0, daysWidth(), headerHeight); }
  QRect laneArea() const {
    return QRect(daysLeft(), laneTop(), daysWidth(), gridTop() - laneTop());
  }
  QRect gridArea() const { return QRect(daysLeft(), gridTop(), daysWidth(), visibleGridHeight()); }
  QRect timeColumnArea() const {
    return QRect(rightToLeft ? daysRight() : 0, gridTop(), timeColumnWidth, visibleGridHeight());
  }
  QRect cornerArea() const {
    return QRect(rightToLeft ? daysRight() : 0, 0, timeColumnWidth, gridTop());
  }

  // A span of days [first, last] as one horizontal range.
  int spanLeft(int first, int last) const { return rightToLeft ? dayLeft(last) : dayLeft(first); }
  int spanRight(int first, int last) const {
    return rightToLeft ? dayRight(first) : dayRight(last);
  }

 private:
  int edge(int day) const {
    return days <= 0 ? 0 : static_cast<int>(static_cast<long long>(daysWidth()) * day / days);
  }
};

}  // namespace hebdora::weekview
