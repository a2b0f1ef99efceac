// SPDX-License-Identifier: MIT
// The demo's main window, two tabs over the same calendars: the classic week
// calendar with the sample appointments, week navigation and a user filter,
// and the week view with the sample calendars of dated events, a locale
// chooser and a zoom; a status bar, File > Open calendar... for real
// calendars and File > Add CalDAV account... for a server's, with a list of
// its calendars, a sync indicator and a dialog for conflicting edits.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <QTime>
#include <QUrl>

class QAction;
class QCloseEvent;
class QComboBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QSlider;
class QModelIndex;
class QPoint;
class QTabWidget;
class QUndoStack;

namespace hebdora {
class CalDavClient;
class CalDavModel;
struct CalDavChange;
struct CalDavResource;
class CalendarFeed;
class CalendarModel;
class THebdoraWidget;
class WeekView;
}  // namespace hebdora

namespace hebdora::demo {

class DemoWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit DemoWindow(QWidget* parent = nullptr);

  THebdoraWidget& calendar() noexcept { return *m_calendar; }
  QLabel& hoverLabel() noexcept { return *m_hover; }
  QLabel& clickLabel() noexcept { return *m_click; }
  QComboBox& userFilter() noexcept { return *m_users; }
  WeekView& weekView() noexcept { return *m_view; }
  CalendarModel& calendarModel() noexcept { return *m_model; }
  QComboBox& localeChooser() noexcept { return *m_locales; }
  QSlider& zoom() noexcept { return *m_zoom; }
  QUndoStack& undoStack() noexcept { return *m_undo; }
  QTabWidget& tabs() noexcept { return *m_tabs; }

  // The week view's tab's creations and deletions, each one command on
  // undoStack() ("New event Planning", "Delete Review"); the "New event"
  // dialog and the Delete key come here. createEvent gives the new uid (empty
  // when refused). removeEvent deletes the event of index, of calendarModel();
  // the deletion of an occurrence of a series is not undoable (it cannot be
  // made again as it was). False when nothing was deleted.
  QString createEvent(int calendar, const QDateTime& start, const QDateTime& end, bool allDay,
                      const QString& title);
  bool removeEvent(const QModelIndex& index);
  // Edit > Edit whole series: whether a move or resize of an occurrence of a
  // recurring event changes the whole series (else only that occurrence).
  bool editWholeSeries() const;
  void setEditWholeSeries(bool whole);

  // Shows the week view's tab.
  void showWeekViewTab();
  // Prints the week view on an A4 landscape page of a PDF at path; false
  // when it cannot be written.
  bool printWeek(const QString& path);
  // Gives the week view the locale of name ("de_DE"; empty: the system's),
  // as the locale chooser does; false for a locale Qt does not know.
  bool chooseLocale(const QString& name);

  // Opens iCalendar files as sources of the calendar: from then on each week
  // shows its own occurrences, and the user filter lists the sources in their
  // colours. Gives the problems of the load as "file:line: message" lines.
  QStringList openCalendars(const QStringList& files);

  // Shows the calendars of a CalDAV account in the week view (editable where
  // the server allows), in place of the files, and lists them in the
  // Calendars dock. The password stays in memory, with the client only. A
  // second account replaces the first. False, with why, for a URL the
  // client refuses (not http(s), user information in it, plain http to a
  // host that is not this machine).
  bool addCalDavAccount(const QUrl& url, const QString& user, const QString& password,
                        QString* why = nullptr);
  CalDavClient* calDavClient() const noexcept { return m_client; }
  CalDavModel* calDavModel() const noexcept { return m_davModel; }
  QListWidget& calendarList() noexcept { return *m_davList; }
  QLabel& syncIndicator() noexcept { return *m_sync; }

 protected:
  // Asks before quitting with changes the server has not taken yet.
  void closeEvent(QCloseEvent* event) override;

 private:
  void askForCalDavAccount();
  void listCalDavCalendars();
  void showSyncState();
  void showConflict(const CalDavChange& local, const CalDavResource& server);
  void showWeekTitle(const QDate& first);
  void filterUsers(int index);
  void showClickedTime(const QDateTime& when);
  void showActivated(int index);
  void chooseCalendars();
  void printWeekToPdf();
  void listSources();
  QWidget* makeWeekViewTab();
  void applyLocale(int index);
  void showViewWeek();
  void showEventCuts(const QStringList& series, int leftOut);
  // Editing in the week view's tab.
  void askNewEvent(const QDateTime& start, const QDateTime& end, bool allDay);
  void deleteEvent(const QModelIndex& index);
  void showEventMenu(const QModelIndex& index, const QDateTime& at, const QPoint& globalPos);
  void saveCalendars();
  void showSaveConflict(int calendar, const QString& file, const QString& message);

  THebdoraWidget* m_calendar = nullptr;
  CalendarFeed* m_feed = nullptr;
  QLabel* m_week = nullptr;
  QComboBox* m_users = nullptr;
  QLabel* m_hover = nullptr;
  QLabel* m_click = nullptr;
  QTabWidget* m_tabs = nullptr;
  WeekView* m_view = nullptr;
  CalendarModel* m_model = nullptr;
  QComboBox* m_locales = nullptr;
  QSlider* m_zoom = nullptr;
  QLabel* m_viewWeek = nullptr;
  QUndoStack* m_undo = nullptr;
  QAction* m_wholeSeries = nullptr;
  CalDavClient* m_client = nullptr;
  CalDavModel* m_davModel = nullptr;
  QDockWidget* m_davDock = nullptr;
  QListWidget* m_davList = nullptr;
  QLabel* m_sync = nullptr;
  QTime m_lastSync;               // the end of the last sync without an error
  QString m_syncError;            // the last error of the account, until the next good sync
  QString m_editFailure;          // the model's reason for the last edit it refused
  bool m_sampleCalendars = true;  // the model shows the built-in sample, not opened files
};

}  // namespace hebdora::demo
