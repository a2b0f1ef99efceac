// SPDX-License-Identifier: MIT
// What the week view tells its accessibility tree (Accessible.cpp).
#pragma once

namespace hebdora {
class WeekView;
}

namespace hebdora::weekview {

// The current event (or the cursor's day) changed: a Focus event while the
// view has the focus, and a Selection event, for the child that stands for it.
void AccessibleCurrentChanged(WeekView& view);

}  // namespace hebdora::weekview
