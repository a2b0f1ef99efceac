// SPDX-License-Identifier: MIT
// hebdora-render --view week: the week view (hebdora::WeekView) over the
// calendars of --ics or the built-in sample calendars, as a PNG, PDF or SVG.
#pragma once

#include <QByteArray>
#include <optional>
#include <string>

#include "Options.h"

namespace hebdora::render {

// The picture's bytes for out's format, or nothing with error set. Runs on
// the QApplication the caller made. Raises UsageError for a locale, zone or
// calendar that cannot be used.
std::optional<QByteArray> RenderWeekView(const Options& options, std::string& error);

}  // namespace hebdora::render
