#include "hebdora/qt/THebdoraWidget.h"

#include <QEvent>
#include <QtGlobal>
#include <exception>
#include <utility>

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

 protected:
  void Paint() override {
    THebdora::Paint();
    if (m_widget != nullptr) emit m_widget->painted();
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

class THebdoraWidget::Private {
 public:
  explicit Private(Calendar& calendar) : m_calendar(calendar) {}
  Calendar& m_calendar;  // owned by the ControlWidget base
};

THebdoraWidget::THebdoraWidget(QWidget* parent)
    : ControlWidget(MakeCalendar(), parent),
      d(std::make_unique<Private>(*static_cast<Calendar*>(hostedControl()))) {
  d->m_calendar.setWidget(this);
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
}

QDateTime THebdoraWidget::dayDate() const { return vclqt::ToQDateTime(d->m_calendar.DayDate()); }

}  // namespace hebdora
