// SPDX-License-Identifier: MIT
#include "DemoWindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cstddef>

#include "Palette.h"
#include "SampleWeek.h"
#include "hebdora/qt/CalendarFeed.h"
#include "hebdora/qt/THebdoraWidget.h"

namespace hebdora::demo {

namespace {

QString DayText(const QDate& day) { return day.toString(QStringLiteral("ddd d MMM yyyy")); }

}  // namespace

DemoWindow::DemoWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Hebdora demo"));

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);

  auto* bar = new QHBoxLayout;
  auto* previous = new QPushButton(QStringLiteral("< Previous week"), central);
  auto* today = new QPushButton(QStringLiteral("Today"), central);
  auto* next = new QPushButton(QStringLiteral("Next week >"), central);
  m_week = new QLabel(central);
  m_users = new QComboBox(central);
  m_users->addItem(QStringLiteral("All users"));
  for (const apps::UserColor& c : apps::SampleUserColors())
    m_users->addItem(QString::fromStdString(c.User));
  bar->addWidget(previous);
  bar->addWidget(today);
  bar->addWidget(next);
  bar->addSpacing(12);
  bar->addWidget(m_week, 1);
  bar->addWidget(new QLabel(QStringLiteral("Show:"), central));
  bar->addWidget(m_users);
  column->addLayout(bar);

  m_calendar = new THebdoraWidget(central);
  column->addWidget(m_calendar, 1);
  setCentralWidget(central);
  m_feed = new CalendarFeed(m_calendar);
  // Calendars without a COLOR of their own get colours the palette's box texts read on.
  ical::FillOptions options;
  options.DarkPalette = apps::IsDarkPalette(m_calendar->palette());
  m_feed->setOptions(options);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open =
      file->addAction(QStringLiteral("&Open calendar..."), this, &DemoWindow::chooseCalendars);
  open->setShortcut(QKeySequence::Open);
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  m_hover = new QLabel(this);
  m_click = new QLabel(this);
  statusBar()->addWidget(m_hover, 1);
  statusBar()->addPermanentWidget(m_click);
  m_hover->setText(QStringLiteral("Point at an appointment; click for the date and time."));

  THebdora& week = m_calendar->control();
  // The colour set that keeps box texts readable on the palette in use.
  apps::LoadSampleWeek(week, apps::IsDarkPalette(m_calendar->palette()));
  week.SetShowHint(true);
  m_calendar->setAppointmentToolTips(true);

  connect(m_calendar, &THebdoraWidget::overAppt, this,
          [this](int, int, const QString& misc) { m_hover->setText(misc); });
  connect(m_calendar, &THebdoraWidget::offAppt, this, [this] { m_hover->clear(); });
  connect(previous, &QPushButton::clicked, m_calendar, &THebdoraWidget::showPreviousWeek);
  connect(next, &QPushButton::clicked, m_calendar, &THebdoraWidget::showNextWeek);
  connect(today, &QPushButton::clicked, m_calendar, &THebdoraWidget::showToday);
  connect(m_calendar, &THebdoraWidget::weekChanged, this, &DemoWindow::showWeekTitle);
  connect(m_calendar, &THebdoraWidget::clicked, this, &DemoWindow::showClickedTime);
  connect(m_calendar, &THebdoraWidget::appointmentActivated, this, &DemoWindow::showActivated);
  connect(m_calendar, &THebdoraWidget::timeActivated, this, &DemoWindow::showClickedTime);
  connect(m_users, &QComboBox::currentIndexChanged, this,
          [this](int index) { filterUsers(index); });
  // A series cut short is said in the status bar, so that nothing is left out unseen.
  auto* cuts = new QLabel(this);
  statusBar()->addPermanentWidget(cuts);
  cuts->hide();
  connect(m_feed, &CalendarFeed::refilled, this, [this, cuts] {
    const ical::FillResult& filled = m_feed->lastFill();
    cuts->setVisible(!filled.Cuts.empty() || filled.LeftOut > 0);
    if (cuts->isHidden()) return;
    QStringList lines;
    for (const ical::SeriesCut& cut : filled.Cuts)
      lines << QString::fromStdString(cut.Text(m_feed->options().MaxOccurrencesPerEvent));
    if (filled.LeftOut > 0)
      lines << QStringLiteral("%1 appointments beyond the limit are not shown").arg(filled.LeftOut);
    cuts->setText(lines.first() + (lines.size() > 1
                                       ? QStringLiteral(" (and %1 more)").arg(lines.size() - 1)
                                       : QString()));
    cuts->setToolTip(lines.join(QLatin1Char('\n')));
  });

  m_calendar->showToday();
  showWeekTitle(m_calendar->week());
}

QStringList DemoWindow::openCalendars(const QStringList& files) {
  const std::size_t before = m_feed->calendars().Problems().size();
  for (const QString& path : files) m_feed->addFile(path);
  listSources();
  return m_feed->problemsSince(before);
}

void DemoWindow::chooseCalendars() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("Open calendar"), QString(),
      QStringLiteral("iCalendar files (*.ics *.ical *.ifb);;All files (*)"));
  if (files.isEmpty()) return;
  const QStringList problems = openCalendars(files);
  if (!problems.isEmpty()) {
    QMessageBox::warning(this, QStringLiteral("Open calendar"),
                         QStringLiteral("Some of the calendars could not be read as written:\n\n") +
                             problems.mid(0, 20).join(QLatin1Char('\n')) +
                             (problems.size() > 20 ? QStringLiteral("\n...") : QString()));
  }
}

// The filter lists each source, with a swatch of its colour, once calendars
// are open; the sample users go with the sample week.
void DemoWindow::listSources() {
  const auto& sources = m_feed->calendars().Sources();
  if (sources.empty()) return;
  const QSignalBlocker quiet(m_users);
  m_users->clear();
  m_users->addItem(QStringLiteral("All calendars"));
  for (const auto& source : sources) {
    QPixmap swatch(14, 14);
    swatch.fill(vclqt::ResolveColor(
        source.HasOwnColor ? source.Color
                           : ical::ColorForName(source.Name, m_feed->options().DarkPalette)));
    m_users->addItem(QIcon(swatch), QString::fromStdString(source.Name));
  }
  m_calendar->setShowAllUsers(true);
}

void DemoWindow::showWeekTitle(const QDate& first) {
  m_week->setText(
      QStringLiteral("Week of %1 to %2").arg(DayText(first), DayText(first.addDays(6))));
}

void DemoWindow::filterUsers(int index) {
  // Both writers paint at once.
  if (index <= 0) {
    m_calendar->setShowAllUsers(true);
  } else {
    m_calendar->setShowUser(m_users->itemText(index));
    m_calendar->setShowAllUsers(false);
  }
}

void DemoWindow::showClickedTime(const QDateTime& when) {
  // Positions far outside the day's hours have no time on the grid.
  m_click->setText(when.isValid() ? when.toString(QStringLiteral("dddd d MMMM yyyy, H:mm"))
                                  : QStringLiteral("No time at this position"));
}

void DemoWindow::showActivated(int index) {
  const auto& entries = m_calendar->control().Times()->Entries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const auto* record =
      dynamic_cast<const TApptTimes*>(entries[static_cast<std::size_t>(index)].Object.get());
  if (record == nullptr) return;
  m_hover->setText(QStringLiteral("Opened %1, %2 to %3")
                       .arg(QString::fromStdString(record->sText),
                            QString::fromStdString(record->sStart),
                            QString::fromStdString(record->sEnd)));
}

}  // namespace hebdora::demo
