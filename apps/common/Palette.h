// SPDX-License-Identifier: MIT
// The palettes the Hebdora applications offer, and which sample colour set
// goes with a palette.
#pragma once

#include <QPalette>

namespace hebdora::apps {

// Fusion's dark colour scheme: dark grey window and base, white texts, a blue
// highlight.
QPalette DarkPalette();

// True when the palette puts light text on a dark base (the background of the
// week's columns), so that the sample's dark colour set keeps box texts
// readable.
bool IsDarkPalette(const QPalette& palette);

}  // namespace hebdora::apps
