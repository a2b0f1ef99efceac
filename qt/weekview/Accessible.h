// SPDX-License-Identifier: MIT
// What the week view tells its accessibility tree (Accessible.cpp).
#pragma once

class QModelIndex;

namespace hebdora {
class WeekView;
}

namespace hebdora::weekview {

// The current event (or the cursor's day) changed: a Focus event while the
// view has the focus, and a Selection event, for the child that stands for it.
void AccessibleCurrentChanged(WeekView& view);

// index's times changed by an edit: a NameChanged event (the name begins with
// the time range) for each child that stands for it.
void AccessibleEventChanged(WeekView& view, const QModelIndex& index);

}  // namespace hebdora::weekview
