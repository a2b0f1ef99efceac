// SPDX-License-Identifier: MIT
// The week view to assistive technology: a table whose children are the
// shown days, each the parent of the events it shows, in the order the
// keyboard walks them (the day's bars, then its timed pieces by time).
// Interfaces are made on demand, read the view's current layout on every
// question, and are deleted with the view's own interface. The factory is
// installed when the library is loaded.
#include "Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "TimeFormat.h"
#include "WeekViewPrivate.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace hebdora {

namespace {

constexpr int kMaxDays = 7;

// One thing a day shows: an event's bar in the lane or its piece on the grid.
struct Shown {
  int event = -1;
  const agenda::Bar* bar = nullptr;
  const agenda::TimedPiece* piece = nullptr;
};

}  // namespace

// Reaches the view's state for the interfaces below (a friend of WeekView).
class WeekViewAccessible final : public QAccessibleWidget {
 public:
  explicit WeekViewAccessible(WeekView* view) : QAccessibleWidget(view, QAccessible::Table) {
    // Another week renames every day and the table's value.
    m_weekChanged = QObject::connect(view, &WeekView::weekChanged, view, [this] {
      for (int d = 0; d < dayCount(); ++d) {
        QAccessibleEvent name(day(d), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
      }
      QAccessibleValueChangeEvent value(this, text(QAccessible::Value));
      QAccessible::updateAccessibility(&value);
    });
  }
  ~WeekViewAccessible() override {
    QObject::disconnect(m_weekChanged);
    for (QAccessible::Id id : m_days) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
    for (const auto& [key, id] : m_events) QAccessible::deleteAccessibleInterface(id);
  }

  WeekView& view() const { return *static_cast<WeekView*>(widget()); }
  const WeekViewPrivate& layout() const { return *view().d; }

  int dayCount() const { return std::clamp(layout().days, 1, kMaxDays); }

  // What day shows, in keyboard order.
  std::vector<Shown> shown(int day) const {
    const WeekViewPrivate& d = layout();
    std::vector<Shown> list;
    std::vector<const agenda::Bar*> bars;
    for (const agenda::Bar& bar : d.bars) {
      if (bar.firstDay <= day && day <= bar.lastDay) bars.push_back(&bar);
    }
    std::stable_sort(bars.begin(), bars.end(),
                     [](const agenda::Bar* a, const agenda::Bar* b) { return a->lane < b->lane; });
    for (const agenda::Bar* bar : bars)
      list.push_back({static_cast<int>(bar->event), bar, nullptr});
    if (day >= 0 && static_cast<std::size_t>(day) < d.dayPieces.size()) {
      for (const agenda::TimedPiece& piece : d.dayPieces[static_cast<std::size_t>(day)])
        list.push_back({static_cast<int>(piece.event), nullptr, &piece});
    }
    return list;
  }

  // The thing's rectangle in viewport coordinates (empty when not drawn), and
  // whether any of it is on screen now.
  QRect rectOf(const Shown& s) const {
    const Geometry g = layout().geometry();
    return s.bar != nullptr ? layout().barRect(g, *s.bar) : layout().pieceRect(g, *s.piece);
  }
  bool onScreen(const Shown& s) const {
    if (!view().isVisible()) return false;
    const Geometry g = layout().geometry();
    const QRect r = rectOf(s);
    if (r.isEmpty()) return false;
    return (s.bar != nullptr ? g.laneArea() : g.gridArea()).intersects(r);
  }
  QRect toGlobal(const QRect& viewportRect) const {
    return QRect(view().viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
  }

  int childCount() const override { return dayCount(); }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < dayCount() ? day(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int d = 0; d < dayCount(); ++d) {
      if (m_days[static_cast<std::size_t>(d)] != 0 &&
          QAccessible::accessibleInterface(m_days[static_cast<std::size_t>(d)]) == child)
        return d;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = view().viewport()->mapFromGlobal(QPoint(x, y));
    const int d = layout().geometry().dayAt(local.x());
    return d >= 0 && view().viewport()->rect().contains(local) ? day(d) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return view().hasFocus() ? currentChild() : nullptr;
  }
  // The current event on the cursor's day, else that day.
  QAccessibleInterface* currentChild() const {
    const QModelIndex current = view().currentIndex();
    const int d = std::clamp(layout().cursorDay, 0, dayCount() - 1);
    if (current.isValid()) {
      const auto list = shown(d);
      for (std::size_t p = 0; p < list.size(); ++p) {
        if (layout().indexOf(list[p].event) == current) return event(d, static_cast<int>(p));
      }
    }
    return day(d);
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(t);
        return name.isEmpty() ? WeekView::tr("Week") : name;
      }
      case QAccessible::Value: {
        const QLocale locale = view().locale();
        const QDate first = layout().week;
        return WeekView::tr("%1 to %2")
            .arg(locale.toString(first, QLocale::LongFormat),
                 locale.toString(first.addDays(dayCount() - 1), QLocale::LongFormat));
      }
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessibleInterface* day(int d) const;
  QAccessibleInterface* event(int d, int position) const;

 private:
  QMetaObject::Connection m_weekChanged;
  mutable std::array<QAccessible::Id, kMaxDays> m_days{};
  mutable std::map<std::pair<int, int>, QAccessible::Id> m_events;
};

namespace {

// One shown day: named by its date, the parent of its events.
class DayAccessible final : public QAccessibleInterface {
 public:
  DayAccessible(WeekViewAccessible& table, int day) : m_table(table), m_day(day) {}

  bool isValid() const override { return m_table.isValid() && m_day < m_table.dayCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_table.window(); }
  QAccessibleInterface* parent() const override { return &m_table; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_table.event(m_day, index);
  }
  int childCount() const override {
    return isValid() ? static_cast<int>(m_table.shown(m_day).size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int n = childCount();
    for (int p = 0; p < n; ++p) {
      if (m_table.event(m_day, p) == child) return p;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = m_table.view().viewport()->mapFromGlobal(QPoint(x, y));
    const auto list = m_table.shown(m_day);
    for (std::size_t p = list.size(); p-- > 0;) {
      if (m_table.onScreen(list[p]) && m_table.rectOf(list[p]).contains(local))
        return m_table.event(m_day, static_cast<int>(p));
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const QLocale locale = m_table.view().locale();
    switch (t) {
      case QAccessible::Name:
        return locale.toString(m_table.layout().dateOf(m_day), QLocale::LongFormat);
      case QAccessible::Value: {
        // The quarter-hour slot of free grid the keyboard cursor is on.
        const auto& slot = m_table.layout().slot;
        if (!slot || slot->day != m_day) return {};
        return weekview::shortTime(locale, QTime(slot->minute / 60, slot->minute % 60));
      }
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const Geometry g = m_table.layout().geometry();
    const int left = g.dayLeft(m_day);
    return m_table.toGlobal(QRect(left, 0, g.dayRight(m_day) - left, g.size.height()));
  }
  QAccessible::Role role() const override { return QAccessible::Column; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    const WeekView& view = m_table.view();
    const bool current = m_table.layout().cursorDay == m_day;
    s.selected = current;
    s.focused = current && view.hasFocus() && !view.currentIndex().isValid();
    s.invisible = !isValid() || !view.isVisible();
    return s;
  }

 private:
  WeekViewAccessible& m_table;
  const int m_day;
};

// The position-th thing of a day, named after whatever event stands there now.
// The keyboard's edits of an event, as accessible actions.
struct EditAction {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};
const EditAction kEditActions[] = {
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "Move earlier"), Qt::Key_Up, Qt::ControlModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "Move later"), Qt::Key_Down, Qt::ControlModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "Move to the day before"), Qt::Key_Left,
     Qt::ControlModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "Move to the day after"), Qt::Key_Right,
     Qt::ControlModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "End earlier"), Qt::Key_Up, Qt::ShiftModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "End later"), Qt::Key_Down, Qt::ShiftModifier},
    {QT_TRANSLATE_NOOP("hebdora::WeekView", "Delete"), Qt::Key_Delete, Qt::NoModifier},
};

class EventAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  EventAccessible(WeekViewAccessible& table, int day, int position)
      : m_table(table), m_day(day), m_position(position) {}

  bool isValid() const override { return m_table.isValid() && here().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_table.window(); }
  QAccessibleInterface* parent() const override { return m_table.day(m_day); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // "9:00–10:30 Review, Work": the time range in the view's locale (or "all
  // day"), the title and the calendar.
  QString text(QAccessible::Text t) const override {
    const auto s = here();
    if (!s) return {};
    const agenda::Event& e = m_table.layout().events[static_cast<std::size_t>(s->event)];
    switch (t) {
      case QAccessible::Name: {
        QString name =
            m_table.layout().timeText(e) + QLatin1Char(' ') + QString::fromStdString(e.title);
        if (!e.calendar.empty()) name += QStringLiteral(", ") + QString::fromStdString(e.calendar);
        return name;
      }
      case QAccessible::Description:
        return QString::fromStdString(e.location);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto s = here();
    return s ? m_table.toGlobal(m_table.rectOf(*s)) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    const auto shown = here();
    if (!shown) {
      s.invisible = true;
      return s;
    }
    const WeekView& view = m_table.view();
    const QModelIndex index = m_table.layout().indexOf(shown->event);
    s.selected = view.selectionModel() != nullptr && view.selectionModel()->isSelected(index);
    s.focused =
        view.hasFocus() && view.currentIndex() == index && m_table.layout().cursorDay == m_day;
    s.readOnly = !(index.flags() & Qt::ItemIsEditable);
    // Only what is drawn in the part of the day scrolled to is visible.
    s.invisible = !m_table.onScreen(*shown);
    s.offscreen = s.invisible;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  // Press activates the event as Enter does; SetFocus makes it current and
  // scrolls it into view. An editable event of an editable view also has the
  // keyboard's edits: each makes it current and does what its key does.
  QStringList actionNames() const override {
    QStringList names{pressAction(), setFocusAction()};
    if (editable()) {
      for (const EditAction& edit : kEditActions) names << WeekView::tr(edit.name);
    }
    return names;
  }
  void doAction(const QString& name) override {
    const auto s = here();
    if (!s) return;
    WeekView& view = m_table.view();
    const QModelIndex index = m_table.layout().indexOf(s->event);
    if (name == pressAction()) {
      emit view.activated(index);
    } else if (name == setFocusAction()) {
      view.setCurrentIndex(index);
      view.scrollTo(index);
      view.setFocus(Qt::OtherFocusReason);
    } else if (const EditAction* edit = editAction(name)) {
      view.setCurrentIndex(index);
      QKeyEvent key(QEvent::KeyPress, keyOf(*edit), edit->modifiers);
      QCoreApplication::sendEvent(&view, &key);
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (const EditAction* edit = editAction(name))
      return {QKeySequence(edit->modifiers | keyOf(*edit)).toString(QKeySequence::NativeText)};
    return {};
  }

 private:
  bool editable() const {
    const auto s = here();
    if (!s || !m_table.view().isEditable()) return false;
    return m_table.layout().indexOf(s->event).flags() & Qt::ItemIsEditable;
  }
  const EditAction* editAction(const QString& name) const {
    if (!editable()) return nullptr;
    for (const EditAction& edit : kEditActions)
      if (name == WeekView::tr(edit.name)) return &edit;
    return nullptr;
  }
  // Left and right follow the direction of the days.
  Qt::Key keyOf(const EditAction& edit) const {
    if (!m_table.layout().rightToLeft()) return edit.key;
    if (edit.key == Qt::Key_Left) return Qt::Key_Right;
    if (edit.key == Qt::Key_Right) return Qt::Key_Left;
    return edit.key;
  }

  std::optional<Shown> here() const {
    if (!m_table.isValid() || m_day >= m_table.dayCount()) return std::nullopt;
    const auto list = m_table.shown(m_day);
    if (m_position >= static_cast<int>(list.size())) return std::nullopt;
    return list[static_cast<std::size_t>(m_position)];
  }

  WeekViewAccessible& m_table;
  const int m_day;
  const int m_position;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className != QLatin1String(WeekView::staticMetaObject.className())) return nullptr;
  auto* view = qobject_cast<WeekView*>(object);
  return view != nullptr ? new WeekViewAccessible(view) : nullptr;
}

// Installed once, when the library is loaded: views need not ask for it.
[[maybe_unused]] const bool kFactoryInstalled = [] {
  QAccessible::installFactory(&Factory);
  return true;
}();

}  // namespace

namespace weekview {

void AccessibleCurrentChanged(WeekView& view) {
  if (!QAccessible::isActive()) return;
  auto* table = dynamic_cast<WeekViewAccessible*>(QAccessible::queryAccessibleInterface(&view));
  if (table == nullptr) return;
  QAccessibleInterface* child = table->currentChild();
  if (view.hasFocus()) {
    QAccessibleEvent focus(child, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
  QAccessibleEvent selection(child, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
}

void AccessibleEventChanged(WeekView& view, const QModelIndex& index) {
  if (!QAccessible::isActive() || !index.isValid()) return;
  auto* table = dynamic_cast<WeekViewAccessible*>(QAccessible::queryAccessibleInterface(&view));
  if (table == nullptr) return;
  for (int d = 0; d < table->dayCount(); ++d) {
    const auto list = table->shown(d);
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (table->layout().indexOf(list[p].event) != index) continue;
      QAccessibleEvent name(table->event(d, static_cast<int>(p)), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&name);
    }
  }
}

}  // namespace weekview

QAccessibleInterface* WeekViewAccessible::day(int d) const {
  QAccessible::Id& id = m_days[static_cast<std::size_t>(d)];
  if (id == 0) {
    id = QAccessible::registerAccessibleInterface(
        new DayAccessible(const_cast<WeekViewAccessible&>(*this), d));
  }
  return QAccessible::accessibleInterface(id);
}

QAccessibleInterface* WeekViewAccessible::event(int d, int position) const {
  QAccessible::Id& id = m_events[{d, position}];
  if (id == 0) {
    id = QAccessible::registerAccessibleInterface(
        new EventAccessible(const_cast<WeekViewAccessible&>(*this), d, position));
  }
  return QAccessible::accessibleInterface(id);
}

}  // namespace hebdora
