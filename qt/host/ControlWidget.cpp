#include "hebdora/qt/host/ControlWidget.h"

#include <cxxabi.h>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "vcl50/SysUtils.h"

namespace vclqt {

// ---- Error handler ----------------------------------------------------------

namespace {

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

void WriteToStderr(std::exception_ptr error) noexcept {
  try {
    std::cerr << "hebdora: " << DescribeError(error) << '\n';
  } catch (...) {
    // Nothing is left to report to.
  }
}

// The readable class name of an exception object, without the class library's
// namespace: "EConvertError", "std::runtime_error".
std::string ClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  constexpr std::string_view libraryNamespace = "vcl::";
  if (name.starts_with(libraryNamespace)) name.erase(0, libraryNamespace.size());
  return name;
}

// Runs action; whatever it raises goes to the error handler.
template <typename Action>
bool Guarded(Action&& action) noexcept {
  try {
    std::forward<Action>(action)();
    return true;
  } catch (...) {
    ReportError(std::current_exception());
    return false;
  }
}

// Sets a flag for a scope and restores its earlier value.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : FFlag(flag), FBefore(flag) { FFlag = true; }
  ~FlagScope() { FFlag = FBefore; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
  bool FBefore;
};

}  // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  std::lock_guard lock(HandlerMutex());
  return std::exchange(InstalledHandler(), std::move(handler));
}

void ReportError(std::exception_ptr error) noexcept {
  if (!error) return;
  ErrorHandler handler;
  try {
    std::lock_guard lock(HandlerMutex());
    handler = InstalledHandler();
  } catch (...) {
    // Copying the handler failed (out of memory): fall back to the default.
  }
  if (!handler) {
    WriteToStderr(error);
    return;
  }
  try {
    handler(error);
  } catch (...) {
    WriteToStderr(error);
    WriteToStderr(std::current_exception());
  }
}

std::string DescribeError(std::exception_ptr error) {
  if (!error) return "no exception";
  try {
    std::rethrow_exception(error);
  } catch (const vcl::Exception& e) {
    return ClassName(typeid(e)) + ": " + e.Message();
  } catch (const std::exception& e) {
    return ClassName(typeid(e)) + ": " + e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void EnsureGraphicsDriver() {
  if (!vcl::GraphicsDriver()) vcl::SetGraphicsDriver(std::make_shared<QtGraphicsDriver>());
}

// ---- Input translation ------------------------------------------------------

namespace {

// Positions travel as signed 16-bit halves of lParam; positions beyond that
// range (possible while the pointer is captured) are held at its ends rather
// than wrapped to the other side of the control.
vcl::Integer Clamp16(int v) { return std::clamp(v, -32768, 32767); }

vcl::WPARAM MouseKeys(const QMouseEvent& event) {
  vcl::WPARAM keys = 0;
  const Qt::MouseButtons buttons = event.buttons();
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (buttons & Qt::LeftButton) keys |= vcl::MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= vcl::MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= vcl::MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= vcl::MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= vcl::MK_CONTROL;
  return keys;
}

// The keys of the mouse message, plus Alt, which mouse messages do not carry.
vcl::TShiftState ShiftState(const QMouseEvent& event) {
  vcl::TShiftState shift = vcl::KeysToShiftState(MouseKeys(event));
  if (event.modifiers() & Qt::AltModifier) shift |= vcl::ssAlt;
  return shift;
}

std::optional<vcl::TMouseButton> Button(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return vcl::TMouseButton::mbLeft;
    case Qt::RightButton:
      return vcl::TMouseButton::mbRight;
    case Qt::MiddleButton:
      return vcl::TMouseButton::mbMiddle;
    default:
      return std::nullopt;
  }
}

QPoint Position(const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  return {Clamp16(p.x()), Clamp16(p.y())};
}

int WidgetExtent(vcl::Integer v) { return v > 0 ? std::min(v, QWIDGETSIZE_MAX) : QWIDGETSIZE_MAX; }

}  // namespace

// ---- ControlWidget ----------------------------------------------------------

ControlWidget::ControlWidget(QWidget* parent)
    : QWidget(parent), FScreen(std::make_unique<QtRasterDevice>()) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FScreen->SetPalette(palette());
  FScreen->SetSize(width(), height());
  FScreen->SetChangedCallback([this](const QRect& area) {
    // A direct paint of the control reached the screen; inside paintEvent the
    // picture is being shown anyway.
    if (!FInPaint) update(area);
  });
}

ControlWidget::ControlWidget(vcl::TGraphicControl& control, QWidget* parent) : ControlWidget(parent) {
  attach(&control);
}

ControlWidget::ControlWidget(std::unique_ptr<vcl::TGraphicControl> control, QWidget* parent)
    : ControlWidget(parent) {
  vcl::TGraphicControl* raw = control.get();
  attach(raw);
  if (FControl == raw) FOwned = std::move(control);
}

ControlWidget::~ControlWidget() {
  unbind();
  // The callback captures this widget; nothing may reach it from here on.
  FScreen->SetChangedCallback({});
}

void ControlWidget::attach(vcl::TGraphicControl* control) {
  if (control == FControl && control != nullptr) return;
  unbind();
  if (control == nullptr) return;
  control->Bind(this);  // raises when the control belongs to another host
  FControl = control;
  FBoundControl = control;
  syncSizeToControl();
  syncFromControl();
  update();
}

void ControlWidget::unbind() {
  if (FControl == nullptr) return;
  vcl::TGraphicControl* control = std::exchange(FControl, nullptr);
  FBoundControl = nullptr;
  control->Bind(nullptr);
  FOwned.reset();
}

const QImage& ControlWidget::screenImage() { return FScreen->Image(); }

QSize ControlWidget::sizeHint() const {
  if (FControl != nullptr && FControl->Width() > 0 && FControl->Height() > 0) {
    return {FControl->Width(), FControl->Height()};
  }
  return QWidget::sizeHint();
}

vcl::TCanvasDevice* ControlWidget::ScreenDevice() { return FScreen.get(); }

void ControlWidget::Invalidate() { update(); }

void ControlWidget::Unbound(vcl::TControl& control) {
  if (&control != FBoundControl) return;  // our own unbind() has forgotten it already
  FControl = nullptr;
  FBoundControl = nullptr;
  update();
}

void ControlWidget::Changed(vcl::TControl& control) {
  if (&control != FControl || FSyncing) return;
  syncFromControl();
}

// Shows the control's base properties on the widget.
void ControlWidget::syncFromControl() {
  if (FControl == nullptr) return;
  FlagScope syncing(FSyncing);
  vcl::TGraphicControl& control = *FControl;

  const vcl::TSizeConstraints& limits = control.Constraints();
  if (limits != FAppliedConstraints) {
    FAppliedConstraints = limits;
    setMinimumSize(limits.MinWidth, limits.MinHeight);
    setMaximumSize(WidgetExtent(limits.MaxWidth), WidgetExtent(limits.MaxHeight));
  }
  if (control.Width() != width() || control.Height() != height()) {
    resize(control.Width(), control.Height());
  }

  const bool explicitlyEnabled = !testAttribute(Qt::WA_ForceDisabled);
  if (control.Enabled() != explicitlyEnabled) setEnabled(control.Enabled());

  if (!control.Visible() && !FHiddenByControl) {
    // A window that was not open yet is not opened when Visible comes back:
    // opening windows stays the application's call.
    FShowWhenVisible = !isWindow() || isVisible();
    FHiddenByControl = true;
    hide();
  } else if (control.Visible() && FHiddenByControl) {
    FHiddenByControl = false;
    if (FShowWhenVisible) show();
  }

  const QString tip = control.ShowHint() ? QString::fromStdString(control.Hint()) : QString();
  if (toolTip() != tip) setToolTip(tip);

  // A parent font or colour stays the Qt parent's; the control's own is shown.
  if (!control.ParentFont() && FAppliedFont != control.Font()) {
    FAppliedFont = control.Font();
    setFont(ToQFont(control.Font()));
  }
  if (!control.ParentColor() && FAppliedColor != control.Color()) {
    FAppliedColor = control.Color();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ResolveColor(control.Color(), colours));
    setPalette(colours);
  }
}

// Gives the control the widget's size. When the control's Constraints hold it
// to another size, the widget takes that size and the constraints as its limits.
void ControlWidget::syncSizeToControl() {
  if (FControl == nullptr) return;
  {
    FlagScope syncing(FSyncing);
    FControl->SetBounds(FControl->Left(), FControl->Top(), width(), height());
  }
  if (FControl->Width() != width() || FControl->Height() != height() ||
      FControl->Constraints() != FAppliedConstraints) {
    syncFromControl();
  }
}

bool ControlWidget::hintShown() const noexcept {
  return FControl != nullptr && FControl->ShowHint() && !FControl->Hint().empty();
}

void ControlWidget::showHintAt(const QPoint& globalPos) {
  if (hintShown()) {
    QToolTip::showText(globalPos, QString::fromStdString(FControl->Hint()), this);
  } else {
    QToolTip::hideText();
  }
}

bool ControlWidget::event(QEvent* event) {
  bool handled = false;
  const bool ok = Guarded([&] {
    switch (event->type()) {
      case QEvent::ToolTip:
        // Without a hint to show the event goes on to the parent widget.
        showHintAt(static_cast<QHelpEvent*>(event)->globalPos());
        event->setAccepted(hintShown());
        handled = true;
        return;
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // Explicit show() and hide() of the widget set the control's Visible.
        if (FControl != nullptr && !FSyncing) {
          FlagScope syncing(FSyncing);
          if (event->type() == QEvent::ShowToParent) FHiddenByControl = false;
          FControl->SetVisible(event->type() == QEvent::ShowToParent);
        }
        break;
      default:
        break;
    }
    handled = QWidget::event(event);
  });
  return ok ? handled : true;
}

void ControlWidget::paintEvent(QPaintEvent* event) {
  if (FControl != nullptr && !FInPaint) {
    FlagScope painting(FInPaint);
    Guarded([&] { FControl->PaintControl(); });
  }
  Guarded([&] {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, FScreen->Image());
  });
}

void ControlWidget::resizeEvent(QResizeEvent* event) {
  Guarded([&] {
    FScreen->SetSize(event->size().width(), event->size().height());
    if (!FSyncing) syncSizeToControl();
  });
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  Guarded([&] {
    if (FControl != nullptr) {
      const QPoint p = Position(*event);
      FControl->Perform(vcl::WM_MOUSEMOVE, MouseKeys(*event), vcl::MakeLParam(p.x(), p.y()));
    }
  });
  // An open tooltip follows the hint of the day under the pointer.
  Guarded([&] {
    if (QToolTip::isVisible()) showHintAt(event->globalPosition().toPoint());
  });
  event->accept();
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  if (button && *button == vcl::TMouseButton::mbLeft) FClickPending = true;
  Guarded([&] {
    if (FControl == nullptr || !button) return;
    const QPoint p = Position(*event);
    FControl->MouseDown(*button, ShiftState(*event), p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  const bool click = button && *button == vcl::TMouseButton::mbLeft && FClickPending &&
                     rect().contains(event->position().toPoint());
  if (button && *button == vcl::TMouseButton::mbLeft) FClickPending = false;
  Guarded([&] {
    if (FControl == nullptr || !button) return;
    const QPoint p = Position(*event);
    // The platform's order: Click, then the button-up event.
    if (click) FControl->Click();
    FControl->MouseUp(*button, ShiftState(*event), p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  // The release after a double click is no click of its own.
  if (button && *button == vcl::TMouseButton::mbLeft) FClickPending = false;
  Guarded([&] {
    if (FControl == nullptr || !button) return;
    const QPoint p = Position(*event);
    if (*button == vcl::TMouseButton::mbLeft) FControl->DblClick();
    FControl->MouseDown(*button, ShiftState(*event) | vcl::ssDouble, p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::changeEvent(QEvent* event) {
  Guarded([&] {
    switch (event->type()) {
      case QEvent::EnabledChange:
        // Only the widget's own setEnabled counts, not a disabled parent.
        if (FControl != nullptr && !FSyncing) {
          FlagScope syncing(FSyncing);
          FControl->SetEnabled(!testAttribute(Qt::WA_ForceDisabled));
        }
        break;
      case QEvent::PaletteChange:
        FScreen->SetPalette(palette());
        break;
      default:
        break;
    }
  });
  QWidget::changeEvent(event);
}

}  // namespace vclqt
