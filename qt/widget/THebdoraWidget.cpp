#include "hebdora/qt/THebdoraWidget.h"

#include <QEvent>
#include <QtGlobal>
#include <exception>
#include <utility>

#include "hebdora/qt/driver/QtRasterDevice.h"

namespace hebdora {

// The widget's THebdora: raises the widget's signals after the control's own
// events, so handlers set on control() and connected slots both run.
class THebdoraWidget::Calendar final : public THebdora {
 public:
  Calendar() : THebdora(nullptr) {}
  void SetWidget(THebdoraWidget* widget) noexcept { FWidget = widget; }

 protected:
  void Paint() override {
    THebdora::Paint();
    if (FWidget != nullptr) emit FWidget->painted();
  }
  void DoOverAppt(Integer x, Integer y, String sMisc) override {
    THebdora::DoOverAppt(x, y, sMisc);
    if (FWidget != nullptr) emit FWidget->overAppt(x, y, QString::fromStdString(sMisc));
  }
  void DoOffAppt() override {
    THebdora::DoOffAppt();
    if (FWidget != nullptr) emit FWidget->offAppt();
  }

 private:
  THebdoraWidget* FWidget = nullptr;
};

namespace {

// Runs a writer of the control for a Qt property setter: nothing it raises
// may leave the setter.
template <typename Writer>
void Write(Writer&& writer) noexcept {
  try {
    std::forward<Writer>(writer)();
  } catch (...) {
    vclqt::ReportError(std::current_exception());
  }
}

}  // namespace

std::unique_ptr<vcl::TGraphicControl> THebdoraWidget::makeCalendar() {
  // The control makes its off-screen bitmap in its constructor, from the
  // driver installed at that moment.
  vclqt::EnsureGraphicsDriver();
  return std::make_unique<Calendar>();
}

THebdoraWidget::THebdoraWidget(QWidget* parent) : ControlWidget(makeCalendar(), parent) {
  FCalendar = static_cast<Calendar*>(hostedControl());
  FCalendar->SetWidget(this);
  followPalette();
}

THebdoraWidget::~THebdoraWidget() {
  // Take the control down while the widget is still whole.
  FCalendar->SetWidget(nullptr);
  attach(nullptr);
}

void THebdoraWidget::followPalette() {
  // The bitmap is drawn first and copied to the screen unchanged, so it must
  // resolve clWindow, clWindowText, ... itself.
  if (auto* device = dynamic_cast<vclqt::QtRasterDevice*>(FCalendar->Buffer().Device())) {
    device->SetPalette(palette());
  }
}

void THebdoraWidget::changeEvent(QEvent* event) {
  ControlWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) followPalette();
}

THebdora& THebdoraWidget::control() noexcept { return *FCalendar; }
const THebdora& THebdoraWidget::control() const noexcept { return *FCalendar; }

QSize THebdoraWidget::sizeHint() const { return {700, 400}; }

QColor THebdoraWidget::apptColor() const {
  return vclqt::ResolveColor(FCalendar->ApptColor(), palette());
}

void THebdoraWidget::setApptColor(const QColor& color) {
  if (!color.isValid()) {
    qWarning("THebdoraWidget: ApptColor: an invalid colour is not taken");
    return;
  }
  Write([&] { FCalendar->SetApptColor(vclqt::ToTColor(color)); });
}

bool THebdoraWidget::showAllUsers() const { return FCalendar->ShowAllUsers(); }

void THebdoraWidget::setShowAllUsers(bool value) {
  Write([&] { FCalendar->SetShowAll(value); });
}

QString THebdoraWidget::showUser() const { return QString::fromStdString(FCalendar->ShowUser()); }

void THebdoraWidget::setShowUser(const QString& user) {
  Write([&] { FCalendar->SetUser(user.toStdString()); });
}

QString THebdoraWidget::dayStart() const { return QString::fromStdString(FCalendar->DayStart()); }

void THebdoraWidget::setDayStart(const QString& text) {
  Write([&] { FCalendar->SetDayStart(text.toStdString()); });
}

QString THebdoraWidget::dayEnd() const { return QString::fromStdString(FCalendar->DayEnd()); }

void THebdoraWidget::setDayEnd(const QString& text) {
  Write([&] { FCalendar->SetDayEnd(text.toStdString()); });
}

QDateTime THebdoraWidget::weekDate() const { return vclqt::ToQDateTime(FCalendar->WeekDate()); }

void THebdoraWidget::setWeekDate(const QDateTime& value) {
  if (!value.isValid()) {
    qWarning("THebdoraWidget: WeekDate: an invalid date and time is not taken");
    return;
  }
  Write([&] { FCalendar->SetWeekDate(vclqt::ToTDateTime(value)); });
}

QDateTime THebdoraWidget::dayDate() const { return vclqt::ToQDateTime(FCalendar->DayDate()); }

}  // namespace hebdora
