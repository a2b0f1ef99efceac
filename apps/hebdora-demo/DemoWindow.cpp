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
  FWeek = new QLabel(central);
  FUsers = new QComboBox(central);
  FUsers->addItem(QStringLiteral("All users"));
  for (const apps::UserColor& c : apps::SampleUserColors())
    FUsers->addItem(QString::fromStdString(c.User));
  bar->addWidget(previous);
  bar->addWidget(today);
  bar->addWidget(next);
  bar->addSpacing(12);
  bar->addWidget(FWeek, 1);
  bar->addWidget(new QLabel(QStringLiteral("Show:"), central));
  bar->addWidget(FUsers);
  column->addLayout(bar);

  FCalendar = new THebdoraWidget(central);
  column->addWidget(FCalendar, 1);
  setCentralWidget(central);
  FFeed = new CalendarFeed(FCalendar);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(QStringLiteral("&Open calendar..."), this, &DemoWindow::chooseCalendars);
  open->setShortcut(QKeySequence::Open);
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  FHover = new QLabel(this);
  FClick = new QLabel(this);
  statusBar()->addWidget(FHover, 1);
  statusBar()->addPermanentWidget(FClick);
  FHover->setText(QStringLiteral("Point at an appointment; click for the date and time."));

  THebdora& week = FCalendar->control();
  // The colour set that keeps box texts readable on the palette in use.
  apps::LoadSampleWeek(week, apps::IsDarkPalette(FCalendar->palette()));
  week.SetShowHint(true);
  FCalendar->setAppointmentToolTips(true);

  connect(FCalendar, &THebdoraWidget::overAppt, this,
          [this](int, int, const QString& misc) { FHover->setText(misc); });
  connect(FCalendar, &THebdoraWidget::offAppt, this, [this] { FHover->clear(); });
  connect(previous, &QPushButton::clicked, FCalendar, &THebdoraWidget::showPreviousWeek);
  connect(next, &QPushButton::clicked, FCalendar, &THebdoraWidget::showNextWeek);
  connect(today, &QPushButton::clicked, FCalendar, &THebdoraWidget::showToday);
  connect(FCalendar, &THebdoraWidget::weekChanged, this, &DemoWindow::showWeekTitle);
  connect(FCalendar, &THebdoraWidget::clicked, this, &DemoWindow::showClickedTime);
  connect(FCalendar, &THebdoraWidget::appointmentActivated, this, &DemoWindow::showActivated);
  connect(FCalendar, &THebdoraWidget::timeActivated, this, &DemoWindow::showClickedTime);
  connect(FUsers, &QComboBox::currentIndexChanged, this, [this](int index) { filterUsers(index); });

  FCalendar->showToday();
  showWeekTitle(FCalendar->week());
}

QStringList DemoWindow::openCalendars(const QStringList& files) {
  const std::size_t before = FFeed->calendars().Problems().size();
  for (const QString& path : files) FFeed->addFile(path);
  listSources();
  return FFeed->problemsSince(before);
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
  const auto& sources = FFeed->calendars().Sources();
  if (sources.empty()) return;
  const QSignalBlocker quiet(FUsers);
  FUsers->clear();
  FUsers->addItem(QStringLiteral("All calendars"));
  for (const auto& source : sources) {
    QPixmap swatch(14, 14);
    swatch.fill(vclqt::ResolveColor(source.Color));
    FUsers->addItem(QIcon(swatch), QString::fromStdString(source.Name));
  }
  FCalendar->setShowAllUsers(true);
}

void DemoWindow::showWeekTitle(const QDate& first) {
  FWeek->setText(QStringLiteral("Week of %1 to %2").arg(DayText(first), DayText(first.addDays(6))));
}

void DemoWindow::filterUsers(int index) {
  // Both writers paint at once.
  if (index <= 0) {
    FCalendar->setShowAllUsers(true);
  } else {
    FCalendar->setShowUser(FUsers->itemText(index));
    FCalendar->setShowAllUsers(false);
  }
}

void DemoWindow::showClickedTime(const QDateTime& when) {
  // Positions far outside the day's hours have no time on the grid.
  FClick->setText(when.isValid() ? when.toString(QStringLiteral("dddd d MMMM yyyy, H:mm"))
                                 : QStringLiteral("No time at this position"));
}

void DemoWindow::showActivated(int index) {
  const auto& entries = FCalendar->control().Times()->Entries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const auto* record =
      dynamic_cast<const TApptTimes*>(entries[static_cast<std::size_t>(index)].Object.get());
  if (record == nullptr) return;
  FHover->setText(QStringLiteral("Opened %1, %2 to %3")
                      .arg(QString::fromStdString(record->sText),
                           QString::fromStdString(record->sStart),
                           QString::fromStdString(record->sEnd)));
}

}  // namespace hebdora::demo
