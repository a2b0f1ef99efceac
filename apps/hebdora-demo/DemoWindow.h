// The demo's main window: the week calendar with the sample appointments,
// week navigation, a user filter and a status bar.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMainWindow>

class QComboBox;
class QLabel;

namespace hebdora {
class THebdoraWidget;
}

namespace hebdora::demo {

class DemoWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit DemoWindow(QWidget* parent = nullptr);

  THebdoraWidget& calendar() noexcept { return *FCalendar; }
  QLabel& hoverLabel() noexcept { return *FHover; }
  QLabel& clickLabel() noexcept { return *FClick; }

 private:
  void showWeekTitle(const QDate& first);
  void filterUsers(int index);
  void showClickedTime(const QDateTime& when);
  void showActivated(int index);

  THebdoraWidget* FCalendar = nullptr;
  QLabel* FWeek = nullptr;
  QComboBox* FUsers = nullptr;
  QLabel* FHover = nullptr;
  QLabel* FClick = nullptr;
};

}  // namespace hebdora::demo
