// SPDX-License-Identifier: MIT
#include "hebdora/qt/CalendarFeed.h"

#include <QDate>

#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/host/ErrorHandler.h"

namespace hebdora {

class CalendarFeed::Private {
 public:
  THebdoraWidget* m_widget = nullptr;
  ical::CalendarSet m_calendars;
  ical::FillOptions m_options;
  ical::FillResult m_last;
  bool m_active = false;  // a calendar was given: from now on the feed owns the appointments

  // Fills the shown week and tells feed's listeners; raises what FillWeek raises.
  void fill(CalendarFeed& feed) {
    THebdora& control = m_widget->control();
    // FillWeek keeps WeekDate as given, so the fill itself moves no week.
    m_last = m_calendars.FillWeek(control, control.WeekDate(), m_options);
    emit feed.refilled(static_cast<int>(m_last.Appointments));
  }
};

CalendarFeed::CalendarFeed(THebdoraWidget* widget)
    : QObject(widget), d(std::make_unique<Private>()) {
  d->m_widget = widget;
  connect(widget, &THebdoraWidget::weekChanged, this, [this](const QDate&) { refill(); });
}

CalendarFeed::~CalendarFeed() = default;

THebdoraWidget* CalendarFeed::widget() const noexcept { return d->m_widget; }
const ical::CalendarSet& CalendarFeed::calendars() const noexcept { return d->m_calendars; }
const ical::FillOptions& CalendarFeed::options() const noexcept { return d->m_options; }
const ical::FillResult& CalendarFeed::lastFill() const noexcept { return d->m_last; }

bool CalendarFeed::addFile(const QString& path) {
  const bool loaded = d->m_calendars.AddFile(path.toStdString());
  d->m_active = d->m_active || loaded;
  refill();
  return loaded;
}

void CalendarFeed::setCalendars(ical::CalendarSet set) {
  d->m_calendars = std::move(set);
  d->m_active = true;
  refill();
}

QStringList CalendarFeed::problemsSince(std::size_t count) const {
  QStringList lines;
  const auto& problems = d->m_calendars.Problems();
  for (std::size_t i = count; i < problems.size(); ++i)
    lines << QString::fromStdString(problems[i].Text());
  return lines;
}

void CalendarFeed::setOptions(const ical::FillOptions& options) {
  const ical::FillOptions old = d->m_options;
  d->m_options = options;
  if (!d->m_active) {
    // Nothing shown yet: the zone is checked on an empty set, which touches
    // nothing but a control of its own.
    THebdora probe(nullptr);
    try {
      ical::CalendarSet().FillWeek(probe, 0, options);
    } catch (const ical::Error&) {
      d->m_options = old;
      throw;
    } catch (const std::exception&) {
      // Painting a control without a host may fail; the zone was accepted by then.
    }
    return;
  }
  try {
    d->fill(*this);
  } catch (const ical::Error&) {
    d->m_options = old;
    throw;
  }
}

void CalendarFeed::refill() {
  if (!d->m_active) return;
  vclqt::ReportErrors([this] { d->fill(*this); });
}

}  // namespace hebdora
