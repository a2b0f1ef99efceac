// SPDX-License-Identifier: MIT
// The Qt widget from an installed Hebdora: a uic-generated form, the
// installed Designer plugin and QUiLoader with it.
// Usage: widget_form <designer plugin folder>
#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <cstdio>

#include "hebdora/qt/CalendarFeed.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "ui_weekform.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

void checkCalendar(hebdora::THebdoraWidget* calendar, const char* how) {
  std::fprintf(stderr, "checking the form built %s\n", how);
  check(calendar != nullptr, "the calendar exists");
  if (!calendar) return;
  const hebdora::THebdora& c = calendar->control();
  check(c.ApptColor() == vcl::clRed, "ApptColor");
  check(!c.ShowAllUsers(), "ShowAllUsers");
  check(c.ShowUser() == "ann", "ShowUser");
  check(c.DayStart() == "7:00" && c.DayEnd() == "17:00", "DayStart and DayEnd");
  check(calendar->weekDate() == QDateTime(QDate(2000, 1, 4), QTime(10, 30)), "WeekDate");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QApplication app(argc, argv);

  QWidget generated;
  Ui::WeekForm ui;
  ui.setupUi(&generated);
  checkCalendar(ui.calendar, "by uic");

  const QString pluginDir = QString::fromLocal8Bit(argv[1]);
  QPluginLoader plugin(pluginDir + "/libhebdoradesigner.so");
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(plugin.instance());
  check(collection != nullptr, "the installed Designer plugin loads");
  if (collection) {
    const auto widgets = collection->customWidgets();
    check(widgets.size() == 1 && widgets.first()->group() == "Hebdora",
          "the plugin offers the page Hebdora");
  }

  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(pluginDir);
  QFile file(QStringLiteral(WEEKFORM_UI));
  check(file.open(QIODevice::ReadOnly), "the form file opens");
  QWidget* loaded = loader.load(&file);
  check(loaded != nullptr, "QUiLoader loads the form");
  if (loaded)
    checkCalendar(loaded->findChild<hebdora::THebdoraWidget*>("calendar"), "by QUiLoader");
  delete loaded;

  // The calendar feed: the week of a calendar, refilled when the week moves.
  {
    hebdora::THebdoraWidget calendar;
    calendar.setWeek(QDate(2026, 1, 4));
    auto* feed = new hebdora::CalendarFeed(&calendar);
    hebdora::ical::CalendarSet set;
    set.AddText(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//consumer//EN\r\nBEGIN:VEVENT\r\n"
        "UID:w\r\nDTSTART:20260106T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
        "SUMMARY:Twice\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "consumer");
    feed->setCalendars(std::move(set));
    check(calendar.control().Times()->Count() == 1, "the feed fills the week");
    calendar.showNextWeek();
    check(calendar.control().Times()->Count() == 1, "the next week has its occurrence");
    calendar.showNextWeek();
    check(calendar.control().Times()->Count() == 0, "the week after has none");
  }

  std::puts(failures == 0 ? "widget: ok" : "widget: failed");
  return failures == 0 ? 0 : 1;
}
