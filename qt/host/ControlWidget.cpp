// SPDX-License-Identifier: MIT
#include "hebdora/qt/host/ControlWidget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <utility>

#include "hebdora/qt/driver/QtRasterDevice.h"

namespace vclqt {

void EnsureGraphicsDriver() {
  if (!vcl::GraphicsDriver()) vcl::SetGraphicsDriver(std::make_shared<QtGraphicsDriver>());
}

namespace {

// Sets a flag for a scope and restores its earlier value.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
  ~FlagScope() { m_flag = m_before; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
  bool m_before;
};

}  // namespace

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

// ---- ControlWidget::Private ------------------------------------------------

class VCL50QT_NO_EXPORT ControlWidget::Private {
 public:
  explicit Private(ControlWidget& owner);

  void bind(vcl::TGraphicControl* control);
  void unbind();
  void syncFromControl();
  void syncSizeToControl();
  // Gives the driver the device pixel ratio of the screen the widget is on;
  // true when it changed, and the control must paint anew.
  bool followScreenRatio();
  // True when the control has a hint and its ShowHint is on.
  bool hintShown() const noexcept;
  void showHintAt(const QPoint& globalPos);
  // The screen no longer shows what the control would paint now.
  void markStale() noexcept {
    m_pictureCurrent = false;
    m_presentPending = false;
  }

  ControlWidget& q;
  std::shared_ptr<QtGraphicsDriver> m_driver;
  std::unique_ptr<QtRasterDevice> m_screen;
  std::unique_ptr<vcl::TGraphicControl> m_owned;
  vcl::TGraphicControl* m_control = nullptr;
  // m_control seen as a TControl, taken while it is alive: a control that is
  // being destroyed reports Unbound from its base destructor, when only this
  // address may still be compared.
  const vcl::TControl* m_boundControl = nullptr;
  bool m_inPaint = false;          // a paintEvent is running the control's paint
  bool m_syncing = false;          // the widget is being set from the control, or the reverse
  bool m_hiddenByControl = false;  // the widget was hidden because the control's Visible is false
  bool m_showWhenVisible = false;  // show the widget again when the control's Visible returns
  bool m_clickPending = false;     // a left press that a release turns into Click
  // The screen holds the control's last paint, and nothing has happened since
  // that the control would show differently.
  bool m_pictureCurrent = false;
  // A direct paint put that picture on the screen and asked for the paint
  // event that presents it.
  bool m_presentPending = false;
  vcl::TSizeConstraints
      m_appliedConstraints;                   // what the widget's minimum/maximum size was set from
  std::optional<vcl::TFont> m_appliedFont;    // the control font last given to the widget
  std::optional<vcl::TColor> m_appliedColor;  // the control colour last given to the palette
};

ControlWidget::Private::Private(ControlWidget& owner)
    : q(owner),
      m_driver(std::make_shared<QtGraphicsDriver>()),
      m_screen(m_driver->createDevice()) {}

void ControlWidget::Private::bind(vcl::TGraphicControl* control) {
  control->Bind(&q);  // raises when the control belongs to another host
  // Rules, grid and outlines are drawn with the canvas pen, black by default:
  // invisible on a dark palette. A control that still has the default pen gets
  // the palette's text colour instead (a system colour, so it follows later
  // palette changes); a pen the host has set is its own and left alone.
  vcl::TPen& pen = control->Canvas().Pen();
  if (pen == vcl::TPen()) pen.Color = vcl::clWindowText;
  m_control = control;
  m_boundControl = control;
  markStale();
  syncSizeToControl();
  syncFromControl();
  q.update();
}

void ControlWidget::Private::unbind() {
  if (m_control == nullptr) return;
  vcl::TGraphicControl* control = std::exchange(m_control, nullptr);
  m_boundControl = nullptr;
  markStale();
  control->Bind(nullptr);
  m_owned.reset();
}

// Shows the control's base properties on the widget.
void ControlWidget::Private::syncFromControl() {
  if (m_control == nullptr) return;
  FlagScope syncing(m_syncing);
  vcl::TGraphicControl& control = *m_control;

  const vcl::TSizeConstraints& limits = control.Constraints();
  if (limits != m_appliedConstraints) {
    m_appliedConstraints = limits;
    q.setMinimumSize(limits.MinWidth, limits.MinHeight);
    q.setMaximumSize(WidgetExtent(limits.MaxWidth), WidgetExtent(limits.MaxHeight));
  }
  if (control.Width() != q.width() || control.Height() != q.height()) {
    q.resize(control.Width(), control.Height());
  }

  const bool explicitlyEnabled = !q.testAttribute(Qt::WA_ForceDisabled);
  if (control.Enabled() != explicitlyEnabled) q.setEnabled(control.Enabled());

  if (!control.Visible() && !m_hiddenByControl) {
    // A window that was not open yet is not opened when Visible comes back:
    // opening windows stays the application's call.
    m_showWhenVisible = !q.isWindow() || q.isVisible();
    m_hiddenByControl = true;
    q.hide();
  } else if (control.Visible() && m_hiddenByControl) {
    m_hiddenByControl = false;
    if (m_showWhenVisible) q.show();
  }

  const QString tip = control.ShowHint() ? QString::fromStdString(control.Hint()) : QString();
  if (q.toolTip() != tip) q.setToolTip(tip);

  // A parent font or colour stays the Qt parent's; the control's own is shown.
  if (!control.ParentFont() && m_appliedFont != control.Font()) {
    m_appliedFont = control.Font();
    q.setFont(ToQFont(control.Font()));
  }
  if (!control.ParentColor() && m_appliedColor != control.Color()) {
    m_appliedColor = control.Color();
    QPalette colours = q.palette();
    colours.setColor(QPalette::Window, ResolveColor(control.Color(), colours));
    q.setPalette(colours);
  }
}

// Gives the control the widget's size. When the control's Constraints hold it
// to another size, the widget takes that size and the constraints as its limits.
void ControlWidget::Private::syncSizeToControl() {
  if (m_control == nullptr) return;
  {
    FlagScope syncing(m_syncing);
    m_control->SetBounds(m_control->Left(), m_control->Top(), q.width(), q.height());
  }
  if (m_control->Width() != q.width() || m_control->Height() != q.height() ||
      m_control->Constraints() != m_appliedConstraints) {
    syncFromControl();
  }
}

bool ControlWidget::Private::followScreenRatio() {
  // The limits are copied: std::clamp binding them by reference would make an
  // unoptimised build export them as GNU-unique objects, which pin the library.
  const qreal ratio = std::clamp(q.devicePixelRatioF(), qreal{QtRasterDevice::kMinRatio},
                                 qreal{QtRasterDevice::kMaxRatio});
  if (ratio == m_driver->devicePixelRatio()) return false;
  m_driver->setDevicePixelRatio(ratio);
  markStale();
  return true;
}

bool ControlWidget::Private::hintShown() const noexcept {
  return m_control != nullptr && m_control->ShowHint() && !m_control->Hint().empty();
}

void ControlWidget::Private::showHintAt(const QPoint& globalPos) {
  if (hintShown()) {
    QToolTip::showText(globalPos, QString::fromStdString(m_control->Hint()), &q);
  } else {
    QToolTip::hideText();
  }
}

// ---- ControlWidget ----------------------------------------------------------

ControlWidget::ControlWidget(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(*this)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  d->m_driver->setPalette(palette());
  d->followScreenRatio();
  d->m_screen->SetSize(width(), height());
  d->m_screen->SetChangedCallback([this](const QRect& area) {
    // Inside paintEvent the picture is being shown anyway.
    if (d->m_inPaint) return;
    // A direct paint of the control reached the screen: the next paint event
    // only has to present it. Hidden, no paint event comes; the next show
    // paints anew.
    d->m_pictureCurrent = true;
    if (isVisible()) {
      d->m_presentPending = true;
      update(area);
    }
  });
}

ControlWidget::ControlWidget(vcl::TGraphicControl& control, QWidget* parent)
    : ControlWidget(parent) {
  attach(&control);
}

ControlWidget::ControlWidget(std::unique_ptr<vcl::TGraphicControl> control, QWidget* parent)
    : ControlWidget(parent) {
  vcl::TGraphicControl* raw = control.get();
  attach(raw);
  if (d->m_control == raw) d->m_owned = std::move(control);
}

ControlWidget::~ControlWidget() {
  d->unbind();
  // The callback captures this widget; nothing may reach it from here on.
  d->m_screen->SetChangedCallback({});
}

void ControlWidget::attach(vcl::TGraphicControl* control) {
  if (control == d->m_control && control != nullptr) return;
  d->unbind();
  if (control != nullptr) d->bind(control);
}

vcl::TGraphicControl* ControlWidget::hostedControl() const noexcept { return d->m_control; }

QtRasterDevice& ControlWidget::screen() noexcept { return *d->m_screen; }

const QImage& ControlWidget::screenImage() { return d->m_screen->Image(); }

QtGraphicsDriver& ControlWidget::graphicsDriver() noexcept { return *d->m_driver; }

void ControlWidget::repaintControl() {
  d->markStale();
  update();
}

void ControlWidget::presentPicture() {
  if (d->m_pictureCurrent) d->m_presentPending = true;
  update();
}

QSize ControlWidget::sizeHint() const {
  if (d->m_control != nullptr && d->m_control->Width() > 0 && d->m_control->Height() > 0) {
    return {d->m_control->Width(), d->m_control->Height()};
  }
  return QWidget::sizeHint();
}

vcl::TCanvasDevice* ControlWidget::ScreenDevice() { return d->m_screen.get(); }

void ControlWidget::Invalidate() { repaintControl(); }

void ControlWidget::Unbound(vcl::TControl& control) {
  if (&control != d->m_boundControl) return;  // our own unbind() has forgotten it already
  d->m_control = nullptr;
  d->m_boundControl = nullptr;
  d->markStale();
  update();
}

void ControlWidget::Changed(vcl::TControl& control) {
  if (&control != d->m_control || d->m_syncing) return;
  d->syncFromControl();
}

std::shared_ptr<vcl::TGraphicsDriver> ControlWidget::BitmapDriver() { return d->m_driver; }

bool ControlWidget::event(QEvent* event) {
  bool handled = false;
  const bool ok = ReportErrors([&] {
    switch (event->type()) {
      case QEvent::ToolTip:
        // Without a hint to show the event goes on to the parent widget.
        d->showHintAt(static_cast<QHelpEvent*>(event)->globalPos());
        event->setAccepted(d->hintShown());
        handled = true;
        return;
      case QEvent::Show:
        // Shown anew, the control paints anew.
        d->followScreenRatio();
        d->markStale();
        break;
      case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
      case QEvent::DevicePixelRatioChange:
#endif
        if (d->followScreenRatio()) update();
        break;
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // Explicit show() and hide() of the widget set the control's Visible.
        if (d->m_control != nullptr && !d->m_syncing) {
          FlagScope syncing(d->m_syncing);
          if (event->type() == QEvent::ShowToParent) d->m_hiddenByControl = false;
          d->m_control->SetVisible(event->type() == QEvent::ShowToParent);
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
  // A ratio that changed without an event of its own (a screen's scale set
  // anew) is caught here, before the picture is shown at the old one.
  ReportErrors([&] { d->followScreenRatio(); });
  const bool presentOnly = d->m_presentPending && d->m_pictureCurrent;
  d->m_presentPending = false;
  if (d->m_control != nullptr && !d->m_inPaint && !presentOnly) {
    FlagScope painting(d->m_inPaint);
    // A paint that fails leaves the earlier picture, which is then stale.
    d->m_pictureCurrent = ReportErrors([&] { d->m_control->PaintControl(); });
  }
  ReportErrors([&] {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, d->m_screen->Image());
  });
}

void ControlWidget::resizeEvent(QResizeEvent* event) {
  d->markStale();
  ReportErrors([&] {
    d->m_screen->SetSize(event->size().width(), event->size().height());
    if (!d->m_syncing) d->syncSizeToControl();
  });
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  ReportErrors([&] {
    if (d->m_control != nullptr) {
      const QPoint p = Position(*event);
      d->m_control->Perform(vcl::WM_MOUSEMOVE, MouseKeys(*event), vcl::MakeLParam(p.x(), p.y()));
    }
  });
  // An open tooltip follows the hint of the day under the pointer.
  ReportErrors([&] {
    if (QToolTip::isVisible()) d->showHintAt(event->globalPosition().toPoint());
  });
  event->accept();
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  if (button && *button == vcl::TMouseButton::mbLeft) d->m_clickPending = true;
  ReportErrors([&] {
    if (d->m_control == nullptr || !button) return;
    const QPoint p = Position(*event);
    d->m_control->MouseDown(*button, ShiftState(*event), p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  const bool click = button && *button == vcl::TMouseButton::mbLeft && d->m_clickPending &&
                     rect().contains(event->position().toPoint());
  if (button && *button == vcl::TMouseButton::mbLeft) d->m_clickPending = false;
  ReportErrors([&] {
    if (d->m_control == nullptr || !button) return;
    const QPoint p = Position(*event);
    // The platform's order: Click, then the button-up event.
    if (click) d->m_control->Click();
    d->m_control->MouseUp(*button, ShiftState(*event), p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto button = Button(event->button());
  // The release after a double click is no click of its own.
  if (button && *button == vcl::TMouseButton::mbLeft) d->m_clickPending = false;
  ReportErrors([&] {
    if (d->m_control == nullptr || !button) return;
    const QPoint p = Position(*event);
    if (*button == vcl::TMouseButton::mbLeft) d->m_control->DblClick();
    d->m_control->MouseDown(*button, ShiftState(*event) | vcl::ssDouble, p.x(), p.y());
  });
  event->accept();
}

void ControlWidget::changeEvent(QEvent* event) {
  ReportErrors([&] {
    switch (event->type()) {
      case QEvent::EnabledChange:
        d->markStale();
        // Only the widget's own setEnabled counts, not a disabled parent.
        if (d->m_control != nullptr && !d->m_syncing) {
          FlagScope syncing(d->m_syncing);
          d->m_control->SetEnabled(!testAttribute(Qt::WA_ForceDisabled));
        }
        break;
      case QEvent::PaletteChange:
        // The screen and the control's bitmaps resolve system colours with it.
        d->m_driver->setPalette(palette());
        d->markStale();
        break;
      case QEvent::FontChange:
      case QEvent::StyleChange:
        d->markStale();
        break;
      default:
        break;
    }
  });
  QWidget::changeEvent(event);
}

}  // namespace vclqt
