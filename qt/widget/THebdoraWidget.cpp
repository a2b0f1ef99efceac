// SPDX-License-Identifier: MIT
#include "hebdora/qt/THebdoraWidget.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Accessible.h"
#include "WeekModel.h"
#include "hebdora/control/DayScale.h"
#include "hebdora/qt/WeekExport.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "hebdora/qt/host/ErrorHandler.h"

namespace hebdora {

namespace {

// The widget's THebdora: raises the widget's signals after the control's own
// events, so handlers set on control() and connected slots both run.
class Calendar final : public THebdora {
 public:
  Calendar() : THebdora(nullptr) {}
  void setWidget(THebdoraWidget* widget) noexcept { m_widget = widget; }
  // Runs after each completed paint, before painted() is raised.
  void setAfterPaint(std::function<void()> hook) { m_afterPaint = std::move(hook); }

 protected:
  void Paint() override {
    THebdora::Paint();
    if (m_widget == nullptr) return;
    if (m_afterPaint) m_afterPaint();
    emit m_widget->painted();
  }
  void DoOverAppt(Integer x, Integer y, String sMisc) override {
    THebdora::DoOverAppt(x, y, sMisc);
    if (m_widget != nullptr) emit m_widget->overAppt(x, y, QString::fromStdString(sMisc));
  }
  void DoOffAppt() override {
    THebdora::DoOffAppt();
    if (m_widget != nullptr) emit m_widget->offAppt();
  }

 private:
  THebdoraWidget* m_widget = nullptr;
  std::function<void()> m_afterPaint;
};

// Runs a writer of the control for a Qt property setter: nothing it raises
// may leave the setter.
template <typename Writer>
void Write(Writer&& writer) noexcept {
  vclqt::ReportErrors(std::forward<Writer>(writer));
}

std::unique_ptr<vcl::TGraphicControl> MakeCalendar() {
  // The process default driver serves code that paints the control before it
  // is bound; bound, its bitmap draws with the widget's own driver.
  vclqt::EnsureGraphicsDriver();
  return std::make_unique<Calendar>();
}

}  // namespace

namespace {

// The Sunday of the week of weekDate, or an invalid date.
QDate FirstDay(TDateTime weekDate) {
  if (!std::isfinite(weekDate)) return {};
  return vclqt::ToQDateTime(detail::WeekStart(weekDate)).date();
}

// Why the control's paint could not take text as a time of the day or of an
// appointment, or nothing when it can: the paint reads such a text as a time
// and, for an appointment's box, takes the hour before the colon as a number.
std::optional<std::string> TimeFault(const QString& text, bool boxText) {
  const String s = text.toStdString();
  try {
    scale::TimeOfDay(s);
    if (boxText) THebdora::ConvTime(s);
    return std::nullopt;
  } catch (const vcl::EConvertError&) {
    return "'" + s + "' is not a time such as 9:00";
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// Warns that setting refuses text.
void Refuse(const char* setting, const std::string& why) {
  qWarning("THebdoraWidget: %s: %s; nothing is changed", setting, why.c_str());
}

// A WeekDate the week slots may move to: one whose whole week has dates.
bool Reachable(const QDateTime& value) {
  if (!value.isValid()) return false;
  try {
    const TDateTime v = vclqt::ToTDateTime(value);
    const QDate first = FirstDay(v);
    return first.isValid() && first.year() >= 1 && first.addDays(6).year() <= 9999;
  } catch (const std::exception&) {
    return false;
  }
}

// The width of the focus frames, in device-independent pixels (a namespace-scope
// constant: a static member of the private class would be a GNU-unique export).
constexpr int kFocusWidth = 2;

}  // namespace

class THebdoraWidget::Private {
 public:
  Private(THebdoraWidget& owner, Calendar& calendar)
      : q(owner), m_calendar(calendar), m_week(FirstDay(calendar.WeekDate())) {}

  // Raises weekChanged when WeekDate has left the week last seen. The
  // appointment or slot that was current belonged to the old week; the
  // current day stays.
  void noteWeek() {
    m_weekCheckQueued = false;
    const QDate week = FirstDay(m_calendar.WeekDate());
    if (week == m_week) return;
    m_week = week;
    // The days' new names go out before the focus that a reader announces.
    detail::AccessibleWeekChanged(q);
    QPointer<THebdoraWidget> alive(&q);
    moveTo(m_day, -1, -1);
    if (alive) emit q.weekChanged(week);
  }
  // A paint may show a week that control() was given directly; the check
  // waits for the event loop so that no handler of weekChanged runs inside
  // the paint.
  void queueWeekCheck() {
    if (m_weekCheckQueued || FirstDay(m_calendar.WeekDate()) == m_week) return;
    m_weekCheckQueued = true;
    QMetaObject::invokeMethod(
        &q, [this] { noteWeek(); }, Qt::QueuedConnection);
  }
  // Writes WeekDate and asks for the paint that shows it.
  void showWeekDate(const QDateTime& value) {
    const bool written =
        vclqt::ReportErrors([&] { m_calendar.SetWeekDate(vclqt::ToTDateTime(value)); });
    if (!written) return;
    q.repaintControl();
    noteWeek();
  }

  detail::WeekModel model() const { return detail::ReadWeek(m_calendar); }

  // The record of entry index of Times, or none.
  std::weak_ptr<TObject> recordAt(int index) const {
    const auto& entries = m_calendar.Times()->Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return {};
    return entries[static_cast<std::size_t>(index)].Object;
  }
  // Entry index of Times still holds the record that was made current: an
  // index alone would name whatever the host puts there next (after a
  // ClearTimes and new SetTimes, say). The weak reference keeps the record's
  // control block, so no later record can be mistaken for it.
  bool holdsCurrent(int index) const {
    const std::shared_ptr<TObject> now = recordAt(index).lock();
    return now != nullptr && !m_record.owner_before(now) && !now.owner_before(m_record);
  }

  // Where the current appointment stands in its day's list, or -1 when it is
  // not shown there (any more).
  int position(const detail::WeekModel& week) const {
    if (m_index < 0 || !holdsCurrent(m_index)) return -1;
    const auto& list = week.days[static_cast<std::size_t>(m_day)];
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (list[p].index == m_index) return static_cast<int>(p);
    }
    return -1;
  }

  void moveTo(int day, int index, int slot) {
    if (day == m_day && index == m_index && slot == m_slot && (index < 0 || holdsCurrent(index)))
      return;
    m_day = day;
    m_index = index;
    m_record = recordAt(index);
    m_slot = slot;
    q.presentPicture();  // only the focus indication moves
    detail::AccessibleCurrentChanged(q);
    emit q.currentChanged(day, index);
  }

  void moveDay(int day) {
    day = std::clamp(day, 0, 6);
    if (day != m_day) moveTo(day, -1, -1);
  }

  // Up (-1) or Down (+1): through the day's appointments in time order, or
  // through its quarter-hour slots when it shows none. From nothing current,
  // Down starts at the first and Up at the last.
  void step(int direction) {
    const detail::WeekModel week = model();
    const auto& list = week.days[static_cast<std::size_t>(m_day)];
    if (!list.empty()) {
      const int n = static_cast<int>(list.size());
      const int p = position(week);
      const int next = p < 0 ? (direction > 0 ? 0 : n - 1) : std::clamp(p + direction, 0, n - 1);
      moveTo(m_day, list[static_cast<std::size_t>(next)].index, -1);
      return;
    }
    const std::vector<int> quarters = detail::QuarterSlots(m_calendar);
    if (quarters.empty()) return;
    const int n = static_cast<int>(quarters.size());
    const auto at = std::find(quarters.begin(), quarters.end(), m_slot);
    const int i = at == quarters.end() ? -1 : static_cast<int>(at - quarters.begin());
    const int next = i < 0 ? (direction > 0 ? 0 : n - 1) : std::clamp(i + direction, 0, n - 1);
    moveTo(m_day, -1, quarters[static_cast<std::size_t>(next)]);
  }

  QDate date(const detail::WeekModel& week, int day) const {
    return vclqt::ToQDateTime(week.dates[static_cast<std::size_t>(day)]).date();
  }

  void activate() {
    const detail::WeekModel week = model();
    if (position(week) >= 0) {
      emit q.appointmentActivated(m_index);
    } else if (m_slot >= 0) {
      emit q.timeActivated(QDateTime(date(week, m_day), QTime(m_slot / 60, m_slot % 60)));
    }
  }

  // The quarter-hour slot whose rows hold y on a day without appointments.
  int slotAt(int y) const {
    for (int minutes : detail::QuarterSlots(m_calendar)) {
      if (detail::SlotRow(m_calendar, minutes) <= y &&
          y < detail::SlotRow(m_calendar, minutes + 15))
        return minutes;
    }
    return -1;
  }

  // A box of the widget's focus indication for a slot: the slot's rows with
  // the margins of an appointment box.
  QRect slotBox(int minutes) const {
    const QRect column = detail::DayColumn(m_day, q.width(), q.height());
    const int top = detail::SlotRow(m_calendar, minutes);
    const int bottom = detail::SlotRow(m_calendar, minutes + 15) - 1;
    return QRect(QPoint(column.left() + 5, top), QPoint(column.right() - 5, std::max(top, bottom)));
  }

  // The tooltip of the appointment box under pos, if there is one.
  bool showAppointmentTip(const QPoint& pos, const QPoint& globalPos) {
    const detail::WeekModel week = model();
    const int day = detail::DayAt(pos.x(), q.width());
    const int index = week.boxAt(day, pos);
    int d = 0;
    int p = 0;
    if (index < 0 || !week.find(index, d, p)) return false;
    const detail::ShownAppointment& a =
        week.days[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)];
    QStringList lines{a.range};
    if (!a.text.isEmpty()) lines << a.text;
    if (!a.user.isEmpty()) lines << a.user;
    // The texts are the host's data: shown as plain text, never as markup.
    QToolTip::showText(globalPos, Qt::convertFromPlainText(lines.join(QLatin1Char('\n'))), &q,
                       a.box);
    return true;
  }

  // The current day's column outlined in the palette's highlight, and the
  // current appointment or slot framed inside it. Both frames are bands of
  // kFocusWidth device-independent pixels, filled rather than stroked so that
  // they cover whole device pixels at every ratio.
  void paintFocus() {
    QPainter painter(&q);
    const QColor highlight = q.palette().color(QPalette::Highlight);
    // Over the column's own outline and just inside it, clear of the heading.
    FillFrame(painter, detail::DayColumn(m_day, q.width(), q.height()), highlight);

    const detail::WeekModel week = model();
    QRect item;
    const int p = position(week);
    if (p >= 0) {
      item = week.days[static_cast<std::size_t>(m_day)][static_cast<std::size_t>(p)].box;
    } else if (m_slot >= 0) {
      item = slotBox(m_slot);
    }
    if (item.isEmpty()) return;
    // Just outside the box, inside the column's margin, so the box's own text
    // and colour stay readable.
    const int gap = 1;
    const int m = gap + kFocusWidth;
    FillFrame(painter, item.adjusted(-m, -m, m, m), highlight);
  }

  // A frame kFocusWidth wide along the inside of outer.
  static void FillFrame(QPainter& painter, const QRect& outer, const QColor& color) {
    if (outer.isEmpty()) return;
    const int w = std::min(kFocusWidth, (std::min(outer.width(), outer.height()) + 1) / 2);
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), w), color);
    painter.fillRect(QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w), color);
    painter.fillRect(QRect(outer.left(), outer.top(), w, outer.height()), color);
    painter.fillRect(QRect(outer.right() - w + 1, outer.top(), w, outer.height()), color);
  }

  THebdoraWidget& q;
  Calendar& m_calendar;  // owned by the ControlWidget base
  QDate m_week;          // the week weekChanged last reported
  bool m_weekCheckQueued = false;
  int m_day = 0;                    // the current day
  int m_index = -1;                 // the current appointment, -1 for none
  std::weak_ptr<TObject> m_record;  // its record, see holdsCurrent
  int m_slot = -1;                  // minutes of the current quarter-hour slot, -1 for none
  bool m_toolTips = false;
  bool m_clickPending = false;    // a left press on the widget that a release makes a click
  int m_pressedBox = -1;          // the appointment box under that press, -1 for none
  bool m_focusAnnounced = false;  // the current child was reported since focus came in
};

THebdoraWidget::THebdoraWidget(QWidget* parent)
    : ControlWidget(MakeCalendar(), parent),
      d(std::make_unique<Private>(*this, *static_cast<Calendar*>(hostedControl()))) {
  d->m_calendar.setWidget(this);
  d->m_calendar.setAfterPaint([this] {
    d->queueWeekCheck();
    detail::AccessiblePainted(*this);
  });
  setFocusPolicy(Qt::StrongFocus);
  detail::InstallAccessibility();
}

THebdoraWidget::~THebdoraWidget() {
  // Take the control down while the widget is still whole.
  d->m_calendar.setWidget(nullptr);
  attach(nullptr);
}

THebdora& THebdoraWidget::control() noexcept { return d->m_calendar; }
const THebdora& THebdoraWidget::control() const noexcept { return d->m_calendar; }

QSize THebdoraWidget::sizeHint() const { return {700, 400}; }

bool THebdoraWidget::print(QPagedPaintDevice* device) {
  if (device == nullptr) {
    qWarning("THebdoraWidget: print: there is no device to print on");
    return false;
  }
  QPainter painter;
  if (!painter.begin(device)) {
    qWarning("THebdoraWidget: print: the device cannot be painted on");
    return false;
  }
  const QRectF page(0, 0, device->width(), device->height());
  const bool printed =
      vclqt::ReportErrors([&] { RenderWeek(d->m_calendar, painter, page, palette()); });
  painter.end();
  return printed;
}

QColor THebdoraWidget::apptColor() const {
  return vclqt::ResolveColor(d->m_calendar.ApptColor(), palette());
}

void THebdoraWidget::setApptColor(const QColor& color) {
  if (!color.isValid()) {
    qWarning("THebdoraWidget: ApptColor: an invalid colour is not taken");
    return;
  }
  Write([&] { d->m_calendar.SetApptColor(vclqt::ToTColor(color)); });
}

bool THebdoraWidget::showAllUsers() const { return d->m_calendar.ShowAllUsers(); }

void THebdoraWidget::setShowAllUsers(bool value) {
  Write([&] { d->m_calendar.SetShowAll(value); });
}

QString THebdoraWidget::showUser() const {
  return QString::fromStdString(d->m_calendar.ShowUser());
}

void THebdoraWidget::setShowUser(const QString& user) {
  Write([&] { d->m_calendar.SetUser(user.toStdString()); });
}

QString THebdoraWidget::dayStart() const {
  return QString::fromStdString(d->m_calendar.DayStart());
}

void THebdoraWidget::setDayStart(const QString& text) {
  if (const auto fault = TimeFault(text, false)) {
    Refuse("DayStart", *fault);
    return;
  }
  Write([&] { d->m_calendar.SetDayStart(text.toStdString()); });
  // The writer only stores; a form in Designer shows the new day at once.
  repaintControl();
}

QString THebdoraWidget::dayEnd() const { return QString::fromStdString(d->m_calendar.DayEnd()); }

void THebdoraWidget::setDayEnd(const QString& text) {
  if (const auto fault = TimeFault(text, false)) {
    Refuse("DayEnd", *fault);
    return;
  }
  Write([&] { d->m_calendar.SetDayEnd(text.toStdString()); });
  repaintControl();
}

bool THebdoraWidget::addAppointment(int day, const QString& start, const QString& end,
                                    const QString& text, const QString& user, const QString& misc) {
  if (day < 0 || day > 6) {
    qWarning(
        "THebdoraWidget: addAppointment: day %d is not 0 (Sunday) to 6 (Saturday); nothing "
        "is added",
        day);
    return false;
  }
  for (const QString* time : {&start, &end}) {
    if (const auto fault = TimeFault(*time, true)) {
      qWarning("THebdoraWidget: addAppointment: %s; nothing is added", fault->c_str());
      return false;
    }
  }
  // SetTime stores the appointment before it paints, so it is added whatever
  // becomes of the paint.
  Write([&] {
    d->m_calendar.SetTime(day, start.toStdString(), end.toStdString(), text.toStdString(),
                          user.toStdString(), misc.toStdString());
  });
  return true;
}

void THebdoraWidget::clearAppointments() {
  Write([&] { d->m_calendar.ClearTimes(); });
}

QDateTime THebdoraWidget::weekDate() const { return vclqt::ToQDateTime(d->m_calendar.WeekDate()); }

void THebdoraWidget::setWeekDate(const QDateTime& value) {
  if (!value.isValid()) {
    qWarning("THebdoraWidget: WeekDate: an invalid date and time is not taken");
    return;
  }
  // The control would take it, and then fail every paint of that week.
  if (!Reachable(value)) {
    qWarning(
        "THebdoraWidget: WeekDate: the week of %s lies outside the years 1 to 9999; it is "
        "not taken",
        qPrintable(value.date().toString(Qt::ISODate)));
    return;
  }
  Write([&] { d->m_calendar.SetWeekDate(vclqt::ToTDateTime(value)); });
  repaintControl();
  d->noteWeek();
}

QDateTime THebdoraWidget::dayDate() const { return vclqt::ToQDateTime(d->m_calendar.DayDate()); }

QDate THebdoraWidget::week() const { return FirstDay(d->m_calendar.WeekDate()); }

void THebdoraWidget::showNextWeek() {
  const QDateTime next = weekDate().addDays(7);
  if (!Reachable(next)) {
    qWarning("THebdoraWidget: showNextWeek: the next week lies outside the years 1 to 9999");
    return;
  }
  d->showWeekDate(next);
}

void THebdoraWidget::showPreviousWeek() {
  const QDateTime previous = weekDate().addDays(-7);
  if (!Reachable(previous)) {
    qWarning(
        "THebdoraWidget: showPreviousWeek: the previous week lies outside the years 1 to 9999");
    return;
  }
  d->showWeekDate(previous);
}

void THebdoraWidget::showToday() {
  const QDate today = QDate::currentDate();
  setWeek(today);
  // The keyboard starts from today's column.
  if (week().isValid()) d->moveDay(static_cast<int>(week().daysTo(today)));
}

void THebdoraWidget::setWeek(const QDate& date) {
  if (!date.isValid()) {
    qWarning("THebdoraWidget: setWeek: an invalid date is not taken");
    return;
  }
  const QDateTime value(date, QTime(0, 0));
  if (!Reachable(value)) {
    qWarning(
        "THebdoraWidget: setWeek: the week of %s lies outside the years 1 to 9999; nothing is "
        "changed",
        qPrintable(date.toString(Qt::ISODate)));
    return;
  }
  d->showWeekDate(value);
}

bool THebdoraWidget::appointmentToolTips() const noexcept { return d->m_toolTips; }

void THebdoraWidget::setAppointmentToolTips(bool on) { d->m_toolTips = on; }

int THebdoraWidget::currentDay() const noexcept { return d->m_day; }

int THebdoraWidget::currentAppointment() const {
  return d->position(d->model()) >= 0 ? d->m_index : -1;
}

QTime THebdoraWidget::currentSlot() const {
  return d->m_slot >= 0 ? QTime(d->m_slot / 60, d->m_slot % 60) : QTime();
}

void THebdoraWidget::setCurrent(int day, int index) {
  if (day < 0 || day > 6) {
    qWarning("THebdoraWidget: setCurrent: day %d is not 0 to 6", day);
    return;
  }
  if (index != -1) {
    int shownDay = -1;
    int position = -1;
    if (!d->model().find(index, shownDay, position) || shownDay != day) {
      qWarning("THebdoraWidget: setCurrent: appointment %d is not shown on day %d", index, day);
      return;
    }
  }
  d->moveTo(day, index, -1);
}

bool THebdoraWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && d->m_toolTips) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (d->showAppointmentTip(help->pos(), help->globalPos())) return true;
  }
  return ControlWidget::event(event);
}

void THebdoraWidget::paintEvent(QPaintEvent* event) {
  ControlWidget::paintEvent(event);
  // Over the control's picture, which stays as the control drew it.
  if (hasFocus()) vclqt::ReportErrors([&] { d->paintFocus(); });
}

void THebdoraWidget::keyPressEvent(QKeyEvent* event) {
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    ControlWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      d->moveDay(d->m_day - 1);
      break;
    case Qt::Key_Right:
      d->moveDay(d->m_day + 1);
      break;
    case Qt::Key_Home:
      d->moveDay(0);
      break;
    case Qt::Key_End:
      d->moveDay(6);
      break;
    case Qt::Key_Up:
      d->step(-1);
      break;
    case Qt::Key_Down:
      d->step(1);
      break;
    case Qt::Key_PageUp:
      showPreviousWeek();
      break;
    case Qt::Key_PageDown:
      showNextWeek();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      d->activate();
      break;
    default:
      ControlWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void THebdoraWidget::mouseMoveEvent(QMouseEvent* event) {
  const bool tipOpen = QToolTip::isVisible();
  ControlWidget::mouseMoveEvent(event);
  // The host's moves put the control's Hint into an open tooltip; over a box
  // the appointment's own text wins.
  if (d->m_toolTips && tipOpen) {
    d->showAppointmentTip(event->position().toPoint(), event->globalPosition().toPoint());
  }
}

void THebdoraWidget::mousePressEvent(QMouseEvent* event) {
  ControlWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  d->m_clickPending = rect().contains(pos);
  const detail::WeekModel week = d->model();
  const int day = std::clamp(detail::DayAt(pos.x(), width()), 0, 6);
  const int index = week.boxAt(day, pos);
  d->m_pressedBox = d->m_clickPending ? index : -1;
  const bool empty = week.days[static_cast<std::size_t>(day)].empty();
  d->moveTo(day, index, empty ? d->slotAt(pos.y()) : -1);
}

void THebdoraWidget::mouseReleaseEvent(QMouseEvent* event) {
  ControlWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  const bool click = d->m_clickPending && rect().contains(pos);
  const int pressedBox = std::exchange(d->m_pressedBox, -1);
  d->m_clickPending = false;
  if (!click) return;
  QDateTime when;
  try {
    when = vclqt::ToQDateTime(d->m_calendar.MousetoDateTime(pos.x(), pos.y()));
  } catch (const std::exception&) {
    // A position beyond the hours of the scale has no time: invalid.
  }
  // A box is clicked as a Qt button is: pressed and released on it.
  const int index = d->model().boxAt(detail::DayAt(pos.x(), width()), pos);
  QPointer<THebdoraWidget> alive(this);
  emit clicked(when);
  if (alive && index >= 0 && index == pressedBox) emit appointmentClicked(index);
}

void THebdoraWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  ControlWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  d->m_clickPending = false;
  d->m_pressedBox = -1;
  const QPoint pos = event->position().toPoint();
  const int index = d->model().boxAt(detail::DayAt(pos.x(), width()), pos);
  if (index >= 0) emit appointmentActivated(index);
}

void THebdoraWidget::focusInEvent(QFocusEvent* event) {
  ControlWidget::focusInEvent(event);
  presentPicture();  // the focus indication appears over the same picture
  // Qt reports the widget's own focus after this handler; the current day or
  // appointment inside it is reported after that, once per spell of focus
  // (the window system may send a second focus-in as the window activates).
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!hasFocus() || d->m_focusAnnounced) return;
        d->m_focusAnnounced = true;
        detail::AccessibleCurrentChanged(*this);
      },
      Qt::QueuedConnection);
}

void THebdoraWidget::focusOutEvent(QFocusEvent* event) {
  d->m_focusAnnounced = false;
  ControlWidget::focusOutEvent(event);
  presentPicture();
}

}  // namespace hebdora
