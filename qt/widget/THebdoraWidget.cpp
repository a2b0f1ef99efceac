#include "hebdora/qt/THebdoraWidget.h"

#include <QEvent>
#include <QMetaObject>
#include <QtGlobal>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "WeekModel.h"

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

// A WeekDate the week slots may move to: one whose whole week has dates.
bool Reachable(const QDateTime& value) {
  if (!value.isValid()) return false;
  try {
    const TDateTime v = vclqt::ToTDateTime(value);
    return FirstDay(v).isValid() && FirstDay(v).addDays(6).year() <= 9999;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

class THebdoraWidget::Private {
 public:
  Private(THebdoraWidget& owner, Calendar& calendar)
      : q(owner), m_calendar(calendar), m_week(FirstDay(calendar.WeekDate())) {}

  // Raises weekChanged when WeekDate has left the week last seen.
  void noteWeek() {
    m_weekCheckQueued = false;
    const QDate week = FirstDay(m_calendar.WeekDate());
    if (week == m_week) return;
    m_week = week;
    emit q.weekChanged(week);
  }
  // A paint may show a week that control() was given directly; the check
  // waits for the event loop so that no handler of weekChanged runs inside
  // the paint.
  void queueWeekCheck() {
    if (m_weekCheckQueued || FirstDay(m_calendar.WeekDate()) == m_week) return;
    m_weekCheckQueued = true;
    QMetaObject::invokeMethod(&q, [this] { noteWeek(); }, Qt::QueuedConnection);
  }
  // Writes WeekDate and asks for the paint that shows it.
  void showWeekDate(const QDateTime& value) {
    const bool written = vclqt::ReportErrors(
        [&] { m_calendar.SetWeekDate(vclqt::ToTDateTime(value)); });
    if (!written) return;
    q.repaintControl();
    noteWeek();
  }

  THebdoraWidget& q;
  Calendar& m_calendar;  // owned by the ControlWidget base
  QDate m_week;          // the week weekChanged last reported
  bool m_weekCheckQueued = false;
};

THebdoraWidget::THebdoraWidget(QWidget* parent)
    : ControlWidget(MakeCalendar(), parent),
      d(std::make_unique<Private>(*this, *static_cast<Calendar*>(hostedControl()))) {
  d->m_calendar.setWidget(this);
  d->m_calendar.setAfterPaint([this] { d->queueWeekCheck(); });
}

THebdoraWidget::~THebdoraWidget() {
  // Take the control down while the widget is still whole.
  d->m_calendar.setWidget(nullptr);
  attach(nullptr);
}

THebdora& THebdoraWidget::control() noexcept { return d->m_calendar; }
const THebdora& THebdoraWidget::control() const noexcept { return d->m_calendar; }

QSize THebdoraWidget::sizeHint() const { return {700, 400}; }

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
  Write([&] { d->m_calendar.SetDayStart(text.toStdString()); });
}

QString THebdoraWidget::dayEnd() const { return QString::fromStdString(d->m_calendar.DayEnd()); }

void THebdoraWidget::setDayEnd(const QString& text) {
  Write([&] { d->m_calendar.SetDayEnd(text.toStdString()); });
}

QDateTime THebdoraWidget::weekDate() const { return vclqt::ToQDateTime(d->m_calendar.WeekDate()); }

void THebdoraWidget::setWeekDate(const QDateTime& value) {
  if (!value.isValid()) {
    qWarning("THebdoraWidget: WeekDate: an invalid date and time is not taken");
    return;
  }
  Write([&] { d->m_calendar.SetWeekDate(vclqt::ToTDateTime(value)); });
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
    qWarning("THebdoraWidget: showPreviousWeek: the previous week lies outside the years 1 to 9999");
    return;
  }
  d->showWeekDate(previous);
}

void THebdoraWidget::showToday() { setWeek(QDate::currentDate()); }

void THebdoraWidget::setWeek(const QDate& date) {
  if (!date.isValid()) {
    qWarning("THebdoraWidget: setWeek: an invalid date is not taken");
    return;
  }
  d->showWeekDate(QDateTime(date, QTime(0, 0)));
}

}  // namespace hebdora
