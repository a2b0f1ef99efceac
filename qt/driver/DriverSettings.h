// SPDX-License-Identifier: MIT
// What a QtGraphicsDriver shares with the surfaces it makes.
#pragma once

#include <QPalette>
#include <cstdint>
#include <optional>

namespace vclqt {

// A surface reads it while it draws, so a change reaches surfaces made before
// it.
struct QtDriverSettings {
  // System colours are resolved against it; none: the application palette at
  // the time of drawing.
  std::optional<QPalette> palette;
  // The device pixel ratio of the surfaces: each takes a new value at its
  // next drawing operation, resize or Image().
  qreal devicePixelRatio = 1;
  // Counts the palette's changes, so a surface knows when to drop what it
  // derived.
  std::uint64_t revision = 0;
};

}  // namespace vclqt
