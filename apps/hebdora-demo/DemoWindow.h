// SPDX-License-Identifier: MIT
// The demo's main window: the week calendar with the sample appointments,
// week navigation, a user filter, a status bar, and File > Open calendar...
// for real calendars.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMainWindow>
#include <QStringList>

class QComboBox;
class QLabel;

namespace hebdora {
class CalendarFeed;
class THebdoraWidget;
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

  // Opens iCalendar files as sources of the calendar: from then on each week
  // shows its own occurrences, and the user filter lists the sources in their
  // colours. Gives the problems of the load as "file:line: message" lines.
  QStringList openCalendars(const QStringList& files);

 private:
  void showWeekTitle(const QDate& first);
  void filterUsers(int index);
  void showClickedTime(const QDateTime& when);
  void showActivated(int index);
  void chooseCalendars();
  void listSources();

  THebdoraWidget* m_calendar = nullptr;
  CalendarFeed* m_feed = nullptr;
  QLabel* m_week = nullptr;
  QComboBox* m_users = nullptr;
  QLabel* m_hover = nullptr;
  QLabel* m_click = nullptr;
};

}  // namespace hebdora::demo
