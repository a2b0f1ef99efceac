// SPDX-License-Identifier: MIT
#include "DemoWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cstddef>

#include "EventCommand.h"
#include "Palette.h"
#include "SampleCalendars.h"
#include "SampleWeek.h"
#include "hebdora/qt/CalendarFeed.h"
#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/WeekView.h"
#include "hebdora/qt/caldav/CalDavClient.h"
#include "hebdora/qt/caldav/CalDavModel.h"

namespace hebdora::demo {

namespace {

QString DayText(const QDate& day) { return day.toString(QStringLiteral("ddd d MMM yyyy")); }

// The locale chooser's entries: a name Qt knows, shown in its own language.
constexpr const char* kLocales[] = {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES",
                                    "ar_EG", "he_IL", "ja_JP", "zh_CN"};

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
  m_tabs = new QTabWidget(this);
  m_tabs->addTab(central, QStringLiteral("&Classic"));
  m_tabs->addTab(makeWeekViewTab(), QStringLiteral("&Week view"));
  setCentralWidget(m_tabs);
  m_feed = new CalendarFeed(m_calendar);
  // Calendars without a COLOR of their own get colours the palette's box texts read on.
  ical::FillOptions options;
  options.DarkPalette = apps::IsDarkPalette(m_calendar->palette());
  m_feed->setOptions(options);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open =
      file->addAction(QStringLiteral("&Open calendar..."), this, &DemoWindow::chooseCalendars);
  open->setShortcut(QKeySequence::Open);
  QAction* save = file->addAction(QStringLiteral("&Save"), this, &DemoWindow::saveCalendars);
  save->setShortcut(QKeySequence::Save);
  file->addAction(QStringLiteral("Add &CalDAV account..."), this, &DemoWindow::askForCalDavAccount);
  QAction* sync = file->addAction(QStringLiteral("&Sync now"), this, [this] {
    if (m_client) m_client->refresh();
  });
  sync->setShortcut(QKeySequence::Refresh);
  file->addAction(QStringLiteral("&Print week view to PDF..."), this, &DemoWindow::printWeekToPdf);
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  // The week view's edits, undone and redone.
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  QAction* undo = m_undo->createUndoAction(this, QStringLiteral("&Undo"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = m_undo->createRedoAction(this, QStringLiteral("&Redo"));
  redo->setShortcut(QKeySequence::Redo);
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  // The view changes an event's times straight through the model, so the
  // scope of a move or resize of an occurrence of a series is a setting.
  m_wholeSeries = edit->addAction(tr("Edit whole &series"));
  m_wholeSeries->setCheckable(true);
  m_wholeSeries->setToolTip(
      tr("Moves and resizes of an occurrence of a recurring event change every occurrence"));
  connect(m_wholeSeries, &QAction::toggled, this, &DemoWindow::setEditWholeSeries);

  m_hover = new QLabel(this);
  m_click = new QLabel(this);
  statusBar()->addWidget(m_hover, 1);
  statusBar()->addPermanentWidget(m_click);
  m_sync = new QLabel(this);
  m_sync->hide();
  statusBar()->addPermanentWidget(m_sync);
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

QWidget* DemoWindow::makeWeekViewTab() {
  auto* tab = new QWidget(this);
  auto* column = new QVBoxLayout(tab);
  auto* bar = new QHBoxLayout;
  auto* previous = new QPushButton(QStringLiteral("<"), tab);
  previous->setToolTip(QStringLiteral("Previous week"));
  auto* today = new QPushButton(QStringLiteral("Today"), tab);
  auto* next = new QPushButton(QStringLiteral(">"), tab);
  next->setToolTip(QStringLiteral("Next week"));
  m_viewWeek = new QLabel(tab);
  m_locales = new QComboBox(tab);
  m_locales->addItem(QStringLiteral("System locale"), QString());
  for (const char* name : kLocales) {
    const QLocale locale(QString::fromLatin1(name));
    m_locales->addItem(locale.nativeLanguageName() + QStringLiteral(" (") +
                           locale.nativeTerritoryName() + QLatin1Char(')'),
                       QString::fromLatin1(name));
  }
  m_zoom = new QSlider(Qt::Horizontal, tab);
  m_zoom->setRange(16, 200);
  m_zoom->setToolTip(QStringLiteral("Zoom: pixels per hour (also Ctrl+wheel)"));
  m_zoom->setMinimumWidth(100);
  m_zoom->setMaximumWidth(160);
  bar->addWidget(previous);
  bar->addWidget(today);
  bar->addWidget(next);
  bar->addSpacing(12);
  bar->addWidget(m_viewWeek, 1);
  bar->addWidget(new QLabel(QStringLiteral("Locale:"), tab));
  bar->addWidget(m_locales);
  bar->addWidget(new QLabel(QStringLiteral("Zoom:"), tab));
  bar->addWidget(m_zoom);
  column->addLayout(bar);

  m_view = new WeekView(tab);
  m_view->setShowWeekNumbers(true);
  m_model = new CalendarModel(this);
  m_model->follow(m_view);
  for (const auto& sample : apps::SampleCalendars()) {
    m_model->addText(
        QByteArray(sample.text.data(), static_cast<qsizetype>(sample.text.size())),
        QString::fromUtf8(sample.name.data(), static_cast<qsizetype>(sample.name.size())));
  }
  m_view->setModel(m_model);
  m_undo = new QUndoStack(this);
  m_view->setEditable(true);
  m_view->setUndoStack(m_undo);
  column->addWidget(m_view, 1);
  m_zoom->setValue(m_view->hourHeight());

  connect(previous, &QPushButton::clicked, m_view, &WeekView::showPreviousWeek);
  connect(next, &QPushButton::clicked, m_view, &WeekView::showNextWeek);
  connect(today, &QPushButton::clicked, m_view, &WeekView::showToday);
  connect(m_zoom, &QSlider::valueChanged, m_view, &WeekView::setHourHeight);
  connect(m_view, &WeekView::hourHeightChanged, m_zoom, &QSlider::setValue);
  connect(m_locales, &QComboBox::currentIndexChanged, this, &DemoWindow::applyLocale);
  connect(m_view, &WeekView::weekChanged, this, &DemoWindow::showViewWeek);
  showViewWeek();
  connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    m_hover->setText(
        QStringLiteral("Opened %1, %2 (%3)")
            .arg(index.data(Qt::DisplayRole).toString(),
                 index.data(StartRole).toDateTime().toString(QStringLiteral("ddd H:mm")),
                 index.data(CalendarRole).toString()));
  });
  connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    m_hover->setText(index.data(Qt::DisplayRole).toString() + QStringLiteral(", ") +
                     index.data(LocationRole).toString());
  });
  connect(m_view, &WeekView::dateTimeClicked, this, &DemoWindow::showClickedTime);
  connect(m_model, &CalendarModel::eventsCut, this, &DemoWindow::showEventCuts);

  connect(m_view, &WeekView::createRequested, this, &DemoWindow::askNewEvent);
  connect(m_view, &WeekView::deleteRequested, this, &DemoWindow::deleteEvent);
  connect(m_view, &WeekView::contextMenuRequested, this, &DemoWindow::showEventMenu);
  connect(m_view, &WeekView::editCommitted, this,
          [this](const QModelIndex& index, const QDateTime&, const QDateTime&,
                 const QDateTime& start, const QDateTime& end) {
            statusBar()->showMessage(QStringLiteral("%1: %2 \u2013 %3")
                                         .arg(index.data(Qt::DisplayRole).toString(),
                                              start.toString(QStringLiteral("ddd H:mm")),
                                              end.toString(QStringLiteral("ddd H:mm"))),
                                     5000);
          });
  // The model says why it refused (editFailed) before the view reports it.
  connect(m_view, &WeekView::editRefused, this, [this](const QModelIndex& index) {
    QString text = QStringLiteral("%1 was not changed").arg(index.data(Qt::DisplayRole).toString());
    if (!m_editFailure.isEmpty()) text += QStringLiteral(": ") + m_editFailure;
    m_editFailure.clear();
    statusBar()->showMessage(text, 8000);
  });
  connect(m_view, &WeekView::dropRequested, this,
          [this](const QStringList& events, const QDateTime& at) {
            statusBar()->showMessage(QStringLiteral("%1 dropped event(s) at %2")
                                         .arg(events.size())
                                         .arg(at.toString(QStringLiteral("ddd H:mm"))),
                                     5000);
          });
  connect(
      m_model, &CalendarModel::editFailed, this,
      [this](const QString&, const QString& message) { statusBar()->showMessage(message, 8000); });
  connect(m_model, &CalendarModel::saveConflict, this, &DemoWindow::showSaveConflict);
  connect(m_model, &CalendarModel::saveFailed, this,
          [this](int, const QString& file, const QString& message) {
            QMessageBox::warning(this, QStringLiteral("Save"),
                                 QStringLiteral("%1 was not saved: %2").arg(file, message));
          });
  return tab;
}

void DemoWindow::askNewEvent(const QDateTime& start, const QDateTime& end, bool allDay) {
  const bool dav = m_davModel && m_view->model() == m_davModel;
  const auto& sources = m_model->calendars().Sources();
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("New event"));
  auto* form = new QFormLayout(&dialog);
  auto* title = new QLineEdit(QStringLiteral("New event"), &dialog);
  auto* calendar = new QComboBox(&dialog);
  if (dav) {
    // The account's writable calendars.
    for (const CalDavCalendar& c : m_client->calendars()) {
      if (!c.readOnly && m_client->isCalendarEnabled(c.url))
        calendar->addItem(c.displayName, c.url);
    }
  } else {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (!sources[i].ReadOnly)
        calendar->addItem(QString::fromStdString(sources[i].Name), static_cast<int>(i));
    }
  }
  auto* from = new QDateTimeEdit(start, &dialog);
  auto* to = new QDateTimeEdit(allDay ? end.addDays(-1) : end, &dialog);
  auto* wholeDays = new QCheckBox(QStringLiteral("All day"), &dialog);
  wholeDays->setChecked(allDay);
  const QString format =
      allDay ? QStringLiteral("ddd d MMM yyyy") : QStringLiteral("ddd d MMM yyyy H:mm");
  from->setDisplayFormat(format);
  to->setDisplayFormat(format);
  form->addRow(QStringLiteral("&Title:"), title);
  form->addRow(QStringLiteral("&Calendar:"), calendar);
  form->addRow(QStringLiteral("&From:"), from);
  form->addRow(allDay ? QStringLiteral("&Last day:") : QStringLiteral("&To:"), to);
  form->addRow(QString(), wholeDays);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (calendar->count() == 0) {
    QMessageBox::information(this, QStringLiteral("New event"),
                             QStringLiteral("Every calendar is read-only."));
    return;
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const bool whole = wholeDays->isChecked();
  const QDateTime first =
      whole ? QDateTime(from->date(), QTime(0, 0), start.timeZone()) : from->dateTime();
  const QDateTime last =
      whole ? QDateTime(to->date().addDays(1), QTime(0, 0), start.timeZone()) : to->dateTime();
  if (dav) {
    if (m_davModel->createEvent(calendar->currentData().toUrl(), first, last, whole, title->text())
            .isEmpty())
      statusBar()->showMessage(QStringLiteral("The event was not created"), 5000);
    return;
  }
  if (createEvent(calendar->currentData().toInt(), first, last, whole, title->text()).isEmpty())
    statusBar()->showMessage(QStringLiteral("The event was not created"), 5000);
}

QString DemoWindow::createEvent(int calendar, const QDateTime& start, const QDateTime& end,
                                bool allDay, const QString& title) {
  const QString uid = m_model->createEvent(calendar, start, end, allDay, title);
  if (!uid.isEmpty()) {
    m_undo->push(new EventCommand(EventCommand::Created, m_model,
                                  EventCopy{calendar, start, end, allDay, title}, uid,
                                  [this](const QDateTime& at) { m_view->setWeek(at.date()); }));
  }
  return uid;
}

bool DemoWindow::removeEvent(const QModelIndex& index) {
  if (!index.isValid() || index.model() != m_model) return false;
  const QString uid = index.data(UidRole).toString();
  const EventCopy copy = CopyEvent(*m_model, index);
  if (!m_model->removeEvent(index)) return false;
  // An occurrence of a series (or the series) cannot be made again as it was.
  if (!uid.contains(QLatin1Char('/')) && copy.calendar >= 0) {
    m_undo->push(new EventCommand(EventCommand::Deleted, m_model, copy, uid,
                                  [this](const QDateTime& at) { m_view->setWeek(at.date()); }));
  }
  return true;
}

bool DemoWindow::editWholeSeries() const { return m_wholeSeries->isChecked(); }

void DemoWindow::setEditWholeSeries(bool whole) {
  m_wholeSeries->setChecked(whole);
  const CalendarModel::EditScope scope =
      whole ? CalendarModel::AllOccurrences : CalendarModel::ThisOccurrence;
  m_model->setEditScope(scope);
  if (m_davModel) m_davModel->setEditScope(scope);
}

void DemoWindow::deleteEvent(const QModelIndex& index) {
  const QString title = index.data(Qt::DisplayRole).toString();
  const bool dav = m_davModel && index.model() == m_davModel;
  bool removed = false;
  if (index.data(UidRole).toString().contains(QLatin1Char('/'))) {
    // An occurrence of a recurring series: which occurrences go, asked each time.
    QMessageBox box(QMessageBox::Question, tr("Delete event"),
                    tr("%1 is an occurrence of a recurring event.").arg(title), QMessageBox::Cancel,
                    this);
    box.setInformativeText(
        tr("Delete only this occurrence or every occurrence? This cannot "
           "be undone."));
    QPushButton* one = box.addButton(tr("&This occurrence"), QMessageBox::AcceptRole);
    QPushButton* all = box.addButton(tr("&All occurrences"), QMessageBox::AcceptRole);
    box.setDefaultButton(one);
    box.exec();
    if (box.clickedButton() != one && box.clickedButton() != all) return;
    const CalendarModel::EditScope scope =
        box.clickedButton() == all ? CalendarModel::AllOccurrences : CalendarModel::ThisOccurrence;
    if (dav) {
      const CalendarModel::EditScope setting = m_davModel->editScope();
      m_davModel->setEditScope(scope);
      removed = m_davModel->removeEvent(index);
      m_davModel->setEditScope(setting);
    } else {
      const CalendarModel::EditScope setting = m_model->editScope();
      m_model->setEditScope(scope);
      removed = m_model->removeEvent(index);
      m_model->setEditScope(setting);
    }
  } else {
    if (QMessageBox::question(this, QStringLiteral("Delete event"),
                              QStringLiteral("Delete %1?").arg(title)) != QMessageBox::Yes)
      return;
    removed = dav ? m_davModel->removeEvent(index) : removeEvent(index);
  }
  if (!removed) statusBar()->showMessage(QStringLiteral("%1 was not deleted").arg(title), 5000);
}

void DemoWindow::showEventMenu(const QModelIndex& index, const QDateTime& at,
                               const QPoint& globalPos) {
  QMenu menu(this);
  if (index.isValid()) {
    const QPersistentModelIndex event(index);
    QAction* remove = menu.addAction(QStringLiteral("&Delete %1").arg(index.data().toString()),
                                     this, [this, event] {
                                       if (event.isValid()) deleteEvent(event);
                                     });
    remove->setEnabled(index.flags() & Qt::ItemIsEditable);
  } else if (at.isValid()) {
    menu.addAction(QStringLiteral("&New event..."), this,
                   [this, at] { askNewEvent(at, at.addSecs(3600), false); });
  }
  if (!menu.isEmpty()) menu.exec(globalPos);
}

void DemoWindow::saveCalendars() {
  if (!m_model->isModified()) {
    statusBar()->showMessage(QStringLiteral("Nothing to save"), 3000);
    return;
  }
  if (m_model->save()) {
    m_undo->setClean();
    statusBar()->showMessage(QStringLiteral("Saved"), 3000);
  }
}

void DemoWindow::showSaveConflict(int, const QString& file, const QString& message) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Changed on disk"),
                  QStringLiteral("%1 was changed on disk since it was opened; your edits were not "
                                 "written.")
                      .arg(file),
                  QMessageBox::NoButton, this);
  box.setInformativeText(message);
  QPushButton* reload = box.addButton(QStringLiteral("&Reload from disk (drop my edits)"),
                                      QMessageBox::DestructiveRole);
  box.addButton(QStringLiteral("&Keep my edits"), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() != reload) return;
  ical::CalendarSet reloaded;
  for (const auto& source : m_model->calendars().Sources()) reloaded.AddFile(source.File);
  m_model->setCalendars(std::move(reloaded));
  m_undo->clear();
}

void DemoWindow::showViewWeek() {
  const QDate first = m_view->week();
  const QDate last = first.addDays(m_view->days() - 1);
  const QLocale locale = m_view->locale();
  m_viewWeek->setText(QStringLiteral("%1 \u2013 %2 (week %3)")
                          .arg(locale.toString(first, QLocale::ShortFormat),
                               locale.toString(last, QLocale::ShortFormat),
                               // the ISO week of the days' middle, as the view shows it
                               locale.toString(first.addDays(3).weekNumber())));
}

void DemoWindow::showWeekViewTab() { m_tabs->setCurrentIndex(1); }

bool DemoWindow::chooseLocale(const QString& name) {
  const int index = m_locales->findData(name);
  if (index >= 0) {
    m_locales->setCurrentIndex(index);
    applyLocale(index);
    return true;
  }
  const QLocale locale(name);
  if (locale.language() == QLocale::C && name != QLatin1String("C")) return false;
  m_locales->addItem(locale.nativeLanguageName(), name);
  m_locales->setCurrentIndex(m_locales->count() - 1);
  return true;
}

void DemoWindow::applyLocale(int index) {
  const QString name = m_locales->itemData(index).toString();
  const QLocale locale = name.isEmpty() ? QLocale() : QLocale(name);
  m_view->setLocale(locale);
  m_view->setLayoutDirection(locale.textDirection());
  showViewWeek();
}

void DemoWindow::showEventCuts(const QStringList& series, int leftOut) {
  QStringList parts;
  if (!series.isEmpty())
    parts << QStringLiteral("%1 series cut short: ").arg(series.size()) +
                 series.mid(0, 3).join(QStringLiteral(", ")) +
                 (series.size() > 3 ? QStringLiteral(", ...") : QString());
  if (leftOut > 0) parts << QStringLiteral("%1 events left out").arg(leftOut);
  statusBar()->showMessage(parts.join(QStringLiteral("; ")), 10000);
}

QStringList DemoWindow::openCalendars(const QStringList& files) {
  const std::size_t before = m_feed->calendars().Problems().size();
  for (const QString& path : files) m_feed->addFile(path);
  listSources();
  // The week view shows the same calendars: the sample goes once a file loads.
  if (m_sampleCalendars) {
    ical::CalendarSet opened;
    bool loaded = false;
    for (const QString& path : files) loaded = opened.AddFile(path.toStdString()) || loaded;
    if (loaded) {
      m_sampleCalendars = false;
      m_model->setCalendars(std::move(opened));
    }
  } else {
    for (const QString& path : files) m_model->addFile(path);
  }
  // Files opened while an account is shown take the week view back; the
  // account's client goes on writing what it has queued.
  if (!files.isEmpty() && m_davModel && m_view->model() == m_davModel) {
    if (QUndoStack* undo = m_view->undoStack()) undo->clear();
    m_view->setModel(m_model);
    if (m_davDock) m_davDock->hide();
  }
  return m_feed->problemsSince(before);
}

bool DemoWindow::printWeek(const QString& path) {
  QPdfWriter writer(path);
  writer.setTitle(QStringLiteral("Hebdora week"));
  writer.setCreator(QStringLiteral("hebdora-demo"));
  writer.setResolution(300);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  return m_view->print(&writer);
}

void DemoWindow::printWeekToPdf() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Print week view to PDF"),
                                   QStringLiteral("week.pdf"), QStringLiteral("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  if (printWeek(path)) {
    statusBar()->showMessage(QStringLiteral("Printed to %1").arg(path), 5000);
  } else {
    QMessageBox::warning(this, QStringLiteral("Print week view to PDF"),
                         QStringLiteral("%1 could not be written.").arg(path));
  }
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
