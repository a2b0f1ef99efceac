// SPDX-License-Identifier: MIT
#include "Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "WeekModel.h"
#include "hebdora/qt/THebdoraWidget.h"

namespace hebdora::detail {

namespace {

// What each day shows, as assistive technology is told it: the day's date and
// its appointments in time order, each by index and by what its interface
// reports. An appointment's interface stands for one place in this; while a
// day's entry stays the same, so does what its interfaces name.
struct NamedAppointment {
  int index;
  QString name;
  QString user;
  bool operator==(const NamedAppointment&) const = default;
};
struct ShownDay {
  TDateTime date = 0;
  std::vector<NamedAppointment> appointments;
  bool operator==(const ShownDay&) const = default;
};
using Shown = std::array<ShownDay, 7>;

QString AppointmentName(const ShownAppointment& a) {
  return a.text.isEmpty() ? a.range : a.range + QLatin1Char(' ') + a.text;
}

Shown ShownOf(const WeekModel& week) {
  Shown shown;
  for (std::size_t d = 0; d < 7; ++d) {
    shown[d].date = week.dates[d];
    for (const ShownAppointment& a : week.days[d])
      shown[d].appointments.push_back({a.index, AppointmentName(a), a.user});
  }
  return shown;
}

class CalendarAccessible;

// One day: named by its heading, the parent of its appointments.
class DayAccessible final : public QAccessibleInterface {
 public:
  DayAccessible(CalendarAccessible& calendar, int day) : m_calendar(calendar), m_day(day) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
  QAccessible::State state() const override;

 private:
  CalendarAccessible& m_calendar;
  const int m_day;
};

// One shown appointment: the position-th of its day in time order. It names
// whatever appointment stands there now, so it stays right when the control
// is given other appointments.
class AppointmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AppointmentAccessible(CalendarAccessible& calendar, int day, int position)
      : m_calendar(calendar), m_day(day), m_position(position) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  // Press activates the appointment as Enter does; SetFocus makes it current.
  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The appointment's index in Times, or -1 when its place is empty now.
  int index() const;
  bool current() const;

  CalendarAccessible& m_calendar;
  const int m_day;
  const int m_position;
};

// The calendar: a table whose seven children are the days.
class CalendarAccessible final : public QAccessibleWidget {
 public:
  explicit CalendarAccessible(THebdoraWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Table) {
    // What the calendar shows changes with these; whether or not assistive
    // technology is listening, the snapshot must not outlive them.
    const auto update = [this] { updateShown(); };
    m_connections = {
        QObject::connect(widget, &THebdoraWidget::painted, widget, update),
        QObject::connect(widget, &THebdoraWidget::weekChanged, widget, update),
        QObject::connect(widget, &THebdoraWidget::currentChanged, widget, [this] { forget(); }),
    };
    m_lastShown = ShownOf(week());
  }
  ~CalendarAccessible() override {
    for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
    for (QAccessible::Id id : m_days) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
    for (const auto& [key, id] : m_appointments) QAccessible::deleteAccessibleInterface(id);
  }

  THebdoraWidget& calendar() const { return *static_cast<THebdoraWidget*>(widget()); }
  // What the calendar showed at its last paint, read once for the many
  // questions a screen reader asks about it (each read parses every
  // appointment's times): made anew after each paint, week change or move of
  // the current position.
  struct Snapshot {
    WeekModel week;
    int current = -1;  // the current appointment
  };
  const Snapshot& snapshot() const {
    if (!m_snapshot)
      m_snapshot = Snapshot{ReadWeek(calendar().control()), calendar().currentAppointment()};
    return *m_snapshot;
  }
  const WeekModel& week() const { return snapshot().week; }
  int currentAppointment() const { return snapshot().current; }
  void forget() noexcept { m_snapshot.reset(); }

  int childCount() const override { return 7; }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < 7 ? day(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int d = 0; d < 7; ++d) {
      if (m_days[static_cast<std::size_t>(d)] != 0 &&
          QAccessible::accessibleInterface(m_days[static_cast<std::size_t>(d)]) == child)
        return d;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = calendar().mapFromGlobal(QPoint(x, y));
    if (!calendar().rect().contains(local)) return nullptr;
    return day(DayAt(local.x(), calendar().width()));
  }
  QAccessibleInterface* focusChild() const override {
    if (!calendar().hasFocus()) return nullptr;
    return currentChild();
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(t);
        return name.isEmpty() ? QStringLiteral("Week calendar") : name;
      }
      case QAccessible::Value: {
        const WeekModel& w = week();
        return w.dayName(0) + QStringLiteral(" to ") + w.dayName(6);
      }
      default:
        return QAccessibleWidget::text(t);
    }
  }

  // The child that stands for the current position: the appointment, or the
  // day (also while a slot is current).
  QAccessibleInterface* currentChild() const {
    const int d = calendar().currentDay();
    const int index = currentAppointment();
    if (index >= 0) {
      int shownDay = 0;
      int position = 0;
      if (week().find(index, shownDay, position) && shownDay == d) return appointment(d, position);
    }
    return day(d);
  }

  QAccessibleInterface* day(int d) const {
    QAccessible::Id& id = m_days[static_cast<std::size_t>(d)];
    if (id == 0) {
      id = QAccessible::registerAccessibleInterface(
          new DayAccessible(const_cast<CalendarAccessible&>(*this), d));
    }
    return QAccessible::accessibleInterface(id);
  }
  QAccessibleInterface* appointment(int d, int position) const {
    QAccessible::Id& id = m_appointments[{d, position}];
    if (id == 0) {
      id = QAccessible::registerAccessibleInterface(
          new AppointmentAccessible(const_cast<CalendarAccessible&>(*this), d, position));
    }
    return QAccessible::accessibleInterface(id);
  }

  // Reads what the calendar shows anew. The interfaces of the appointments of
  // each day that shows something else now (another week, other
  // appointments or other texts) are taken out of Qt's cache and deleted, so
  // that none of them goes on to name an appointment other than the one it
  // was handed out for: their ids become invalid, and asking for the day's
  // children makes new ones. Returns those days.
  std::array<bool, 7> updateShown() {
    forget();
    Shown shown = ShownOf(week());
    std::array<bool, 7> changed{};
    for (std::size_t d = 0; d < 7; ++d) changed[d] = !(shown[d] == m_lastShown[d]);
    for (auto it = m_appointments.begin(); it != m_appointments.end();) {
      if (changed[static_cast<std::size_t>(it->first.first)]) {
        QAccessible::deleteAccessibleInterface(it->second);
        it = m_appointments.erase(it);
      } else {
        ++it;
      }
    }
    m_lastShown = std::move(shown);
    return changed;
  }

 private:
  // What the calendar showed when it was last read by updateShown.
  Shown m_lastShown;
  mutable std::optional<Snapshot> m_snapshot;
  std::vector<QMetaObject::Connection> m_connections;
  mutable std::array<QAccessible::Id, 7> m_days{};
  mutable std::map<std::pair<int, int>, QAccessible::Id> m_appointments;
};

bool DayAccessible::isValid() const { return m_calendar.isValid(); }
QWindow* DayAccessible::window() const { return m_calendar.window(); }
QAccessibleInterface* DayAccessible::parent() const { return &m_calendar; }

QAccessibleInterface* DayAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_calendar.appointment(m_day, index);
}

int DayAccessible::childCount() const {
  return static_cast<int>(m_calendar.week().days[static_cast<std::size_t>(m_day)].size());
}

int DayAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const int n = childCount();
  for (int p = 0; p < n; ++p) {
    if (m_calendar.appointment(m_day, p) == child) return p;
  }
  return -1;
}

QAccessibleInterface* DayAccessible::childAt(int x, int y) const {
  const QPoint local = m_calendar.calendar().mapFromGlobal(QPoint(x, y));
  const WeekModel& week = m_calendar.week();
  int d = 0;
  int p = 0;
  const int index = week.boxAt(m_day, local);
  return index >= 0 && week.find(index, d, p) ? m_calendar.appointment(m_day, p) : nullptr;
}

QString DayAccessible::text(QAccessible::Text t) const {
  const THebdoraWidget& calendar = m_calendar.calendar();
  switch (t) {
    case QAccessible::Name:
      return m_calendar.week().dayName(m_day);
    case QAccessible::Value:
      // The quarter-hour slot of keyboard navigation on this day.
      if (calendar.currentDay() == m_day && calendar.currentSlot().isValid())
        return calendar.currentSlot().toString(QStringLiteral("H:mm"));
      return {};
    default:
      return {};
  }
}

QRect DayAccessible::rect() const {
  const THebdoraWidget& calendar = m_calendar.calendar();
  const QRect column = DayColumn(m_day, calendar.width(), calendar.height());
  return QRect(calendar.mapToGlobal(column.topLeft()), column.size());
}

QAccessible::State DayAccessible::state() const {
  const THebdoraWidget& calendar = m_calendar.calendar();
  QAccessible::State s;
  s.focusable = true;
  s.selectable = true;
  const bool current = calendar.currentDay() == m_day;
  s.selected = current;
  s.focused = current && calendar.hasFocus() && m_calendar.currentAppointment() < 0;
  s.invisible = !calendar.isVisible();
  return s;
}

bool AppointmentAccessible::isValid() const { return m_calendar.isValid() && index() >= 0; }
QWindow* AppointmentAccessible::window() const { return m_calendar.window(); }
QAccessibleInterface* AppointmentAccessible::parent() const { return m_calendar.day(m_day); }

int AppointmentAccessible::index() const {
  if (!m_calendar.isValid()) return -1;
  const WeekModel& week = m_calendar.week();
  const auto& list = week.days[static_cast<std::size_t>(m_day)];
  return m_position < static_cast<int>(list.size())
             ? list[static_cast<std::size_t>(m_position)].index
             : -1;
}

bool AppointmentAccessible::current() const {
  const THebdoraWidget& calendar = m_calendar.calendar();
  return calendar.currentDay() == m_day && index() >= 0 &&
         m_calendar.currentAppointment() == index();
}

QString AppointmentAccessible::text(QAccessible::Text t) const {
  const WeekModel& week = m_calendar.week();
  const auto& list = week.days[static_cast<std::size_t>(m_day)];
  if (m_position >= static_cast<int>(list.size())) return {};
  const ShownAppointment& a = list[static_cast<std::size_t>(m_position)];
  switch (t) {
    case QAccessible::Name:
      return AppointmentName(a);
    case QAccessible::Description:
      return a.user;
    default:
      return {};
  }
}

QRect AppointmentAccessible::rect() const {
  const WeekModel& week = m_calendar.week();
  const auto& list = week.days[static_cast<std::size_t>(m_day)];
  if (m_position >= static_cast<int>(list.size())) return {};
  const QRect box = list[static_cast<std::size_t>(m_position)].box;
  return QRect(m_calendar.calendar().mapToGlobal(box.topLeft()), box.size());
}

QAccessible::State AppointmentAccessible::state() const {
  QAccessible::State s;
  s.focusable = true;
  s.selectable = true;
  if (!isValid()) {
    s.invisible = true;
    return s;
  }
  const bool now = current();
  s.selected = now;
  s.focused = now && m_calendar.calendar().hasFocus();
  s.invisible = !m_calendar.calendar().isVisible();
  return s;
}

void AppointmentAccessible::doAction(const QString& name) {
  const int i = index();
  if (i < 0) return;
  THebdoraWidget& calendar = m_calendar.calendar();
  if (name == pressAction()) {
    emit calendar.appointmentActivated(i);
  } else if (name == setFocusAction()) {
    calendar.setCurrent(m_day, i);
    calendar.setFocus(Qt::OtherFocusReason);
  }
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className != QLatin1String(THebdoraWidget::staticMetaObject.className())) return nullptr;
  auto* widget = qobject_cast<THebdoraWidget*>(object);
  return widget != nullptr ? new CalendarAccessible(widget) : nullptr;
}

CalendarAccessible* InterfaceOf(THebdoraWidget& widget) {
  if (!QAccessible::isActive()) return nullptr;
  return dynamic_cast<CalendarAccessible*>(QAccessible::queryAccessibleInterface(&widget));
}

}  // namespace

void InstallAccessibility() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(&Factory); });
}

void AccessibleCurrentChanged(THebdoraWidget& widget) {
  CalendarAccessible* calendar = InterfaceOf(widget);
  if (calendar == nullptr) return;
  calendar->forget();
  QAccessibleInterface* child = calendar->currentChild();
  if (widget.hasFocus()) {
    QAccessibleEvent focus(child, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
  QAccessibleEvent selection(child, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  if (widget.currentSlot().isValid()) {
    QAccessibleValueChangeEvent value(child, child->text(QAccessible::Value));
    QAccessible::updateAccessibility(&value);
  }
}

void AccessibleWeekChanged(THebdoraWidget& widget) {
  CalendarAccessible* calendar = InterfaceOf(widget);
  if (calendar == nullptr) return;
  const std::array<bool, 7> changed = calendar->updateShown();
  for (int d = 0; d < 7; ++d) {
    QAccessibleEvent name(calendar->day(d), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    if (!changed[static_cast<std::size_t>(d)]) continue;
    QAccessibleEvent reorder(calendar->day(d), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
  QAccessibleValueChangeEvent value(calendar, calendar->text(QAccessible::Value));
  QAccessible::updateAccessibility(&value);
}

void AccessiblePainted(THebdoraWidget& widget) {
  CalendarAccessible* calendar = InterfaceOf(widget);
  if (calendar == nullptr) return;
  const std::array<bool, 7> changed = calendar->updateShown();
  for (int d = 0; d < 7; ++d) {
    if (!changed[static_cast<std::size_t>(d)]) continue;
    QAccessibleEvent reorder(calendar->day(d), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

}  // namespace hebdora::detail
