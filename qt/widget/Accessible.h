// SPDX-License-Identifier: MIT
// The calendar as assistive technology sees it: a table of seven days, each
// with its shown appointments in time order.
#pragma once

namespace hebdora {
class THebdoraWidget;
}

namespace hebdora::detail {

// Registers the factory of the calendar's accessible interface with Qt, once
// per process.
void InstallAccessibility();

// Tell assistive technology what changed; each does nothing while Qt's
// accessibility is inactive.
// The current day, appointment or slot moved: focus (while the widget has
// focus), selection, and the day's value for a slot.
void AccessibleCurrentChanged(THebdoraWidget& widget);
// Another week is shown: the days' names and the calendar's value changed.
void AccessibleWeekChanged(THebdoraWidget& widget);
// A paint completed: when the shown appointments differ from the last paint,
// the days' children changed.
void AccessiblePainted(THebdoraWidget& widget);

}  // namespace hebdora::detail
