#include "hebdora/qt/CalendarFeed.h"

#include <QDate>

#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/host/ErrorHandler.h"

namespace hebdora {

class CalendarFeed::Private {
 public:
  THebdoraWidget* Widget = nullptr;
  ical::CalendarSet Calendars;
  ical::FillOptions Options;
  ical::FillResult Last;
  bool Active = false;  // a calendar was given: from now on the feed owns the appointments
};

CalendarFeed::CalendarFeed(THebdoraWidget* widget) : QObject(widget), d(std::make_unique<Private>()) {
  d->Widget = widget;
  connect(widget, &THebdoraWidget::weekChanged, this, [this](const QDate&) { refill(); });
}

CalendarFeed::~CalendarFeed() = default;

THebdoraWidget* CalendarFeed::widget() const noexcept { return d->Widget; }
const ical::CalendarSet& CalendarFeed::calendars() const noexcept { return d->Calendars; }
const ical::FillOptions& CalendarFeed::options() const noexcept { return d->Options; }
const ical::FillResult& CalendarFeed::lastFill() const noexcept { return d->Last; }

bool CalendarFeed::addFile(const QString& path) {
  const bool loaded = d->Calendars.AddFile(path.toStdString());
  d->Active = d->Active || loaded;
  refill();
  return loaded;
}

void CalendarFeed::setCalendars(ical::CalendarSet set) {
  d->Calendars = std::move(set);
  d->Active = true;
  refill();
}

QStringList CalendarFeed::problemsSince(std::size_t count) const {
  QStringList lines;
  const auto& problems = d->Calendars.Problems();
  for (std::size_t i = count; i < problems.size(); ++i)
    lines << QString::fromStdString(problems[i].Text());
  return lines;
}

void CalendarFeed::setOptions(const ical::FillOptions& options) {
  const ical::FillOptions old = d->Options;
  d->Options = options;
  if (!d->Active) {
    // Nothing shown yet: the zone is checked on an empty set, which touches
    // nothing but a control of its own.
    THebdora probe(nullptr);
    try {
      ical::CalendarSet().FillWeek(probe, 0, options);
    } catch (const ical::Error&) {
      d->Options = old;
      throw;
    } catch (const std::exception&) {
      // Painting a control without a host may fail; the zone was accepted by then.
    }
    return;
  }
  try {
    fill();
  } catch (const ical::Error&) {
    d->Options = old;
    throw;
  }
}

void CalendarFeed::fill() {
  THebdora& control = d->Widget->control();
  // FillWeek keeps WeekDate as given, so the fill itself moves no week.
  d->Last = d->Calendars.FillWeek(control, control.WeekDate(), d->Options);
  emit refilled(static_cast<int>(d->Last.Appointments));
}

void CalendarFeed::refill() {
  if (!d->Active) return;
  vclqt::ReportErrors([this] { fill(); });
}

}  // namespace hebdora
