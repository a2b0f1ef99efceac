// The window host: shows a class-library graphic control in a QWidget.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/Controls.h"

namespace vclqt {

// ---- Application-level error handler ----------------------------------------
// Nothing a control raises may cross into Qt's event loop. The host catches
// every exception around painting and input handling and hands it here, then
// carries on with the next event.
using ErrorHandler = std::function<void(std::exception_ptr)>;

// Installs handler for every ControlWidget of the process and returns the one
// it replaces. An empty handler restores the default, which writes one line
// to stderr: "hebdora: <class>: <message>".
ErrorHandler SetErrorHandler(ErrorHandler handler);

// Hands error to the installed handler. Never throws: a handler that throws
// is reported on stderr instead.
void ReportError(std::exception_ptr error) noexcept;

// "<class>: <message>" for an exception of the class library ("EConvertError:
// '25:00' is not a valid time"), "<type>: <what()>" for other std::exceptions
// and "unknown exception" for anything else.
std::string DescribeError(std::exception_ptr error);

// Installs a QtGraphicsDriver for the bitmaps of controls made from now on,
// unless a graphics driver is installed already. Call it before creating a
// control whose constructor makes bitmaps.
void EnsureGraphicsDriver();

// A QWidget that hosts one vcl::TGraphicControl. The control fills the widget:
//
// - its Canvas draws on the widget's screen surface, a QtRasterDevice of the
//   widget's size; paintEvent runs the control's PaintControl() and shows that
//   surface, and a direct paint (a writer of the control that paints at once)
//   schedules a repaint of the widget;
// - a deferred repaint of the control (Invalidate, CM_COLORCHANGED) becomes
//   update();
// - resizing the widget sets the control's Width and Height; the control's
//   Constraints become the widget's minimum and maximum size;
// - every mouse move becomes Perform(WM_MOUSEMOVE, MK_* keys, position) in
//   client coordinates (mouse tracking is on); presses, releases and double
//   clicks become MouseDown, MouseUp, Click and DblClick;
// - Enabled, Visible, Font, Color and Hint of the control are shown by the
//   widget (the Hint as tooltip while the control's ShowHint is on; an open
//   tooltip follows the Hint as the pointer moves).
//
// Whatever the control raises in these paths goes to the error handler above.
class ControlWidget : public QWidget, public vcl::TControlHost {
  Q_OBJECT

 public:
  // A host with no control yet; see attach().
  explicit ControlWidget(QWidget* parent = nullptr);
  // Hosts control. A control destroyed first leaves the widget empty.
  explicit ControlWidget(vcl::TGraphicControl& control, QWidget* parent = nullptr);
  // Hosts and owns control.
  explicit ControlWidget(std::unique_ptr<vcl::TGraphicControl> control, QWidget* parent = nullptr);
  ~ControlWidget() override;

  ControlWidget(const ControlWidget&) = delete;
  ControlWidget& operator=(const ControlWidget&) = delete;

  // Unbinds the current control (releasing it when owned) and binds control,
  // which must not be bound to another host (vcl::Exception otherwise, with
  // the widget left empty). nullptr leaves the widget empty.
  void attach(vcl::TGraphicControl* control);
  vcl::TGraphicControl* hostedControl() const noexcept { return FControl; }

  // The screen surface the control's canvas draws on.
  QtRasterDevice& screen() noexcept { return *FScreen; }
  // What the control last put on the screen.
  const QImage& screenImage();

  QSize sizeHint() const override;

  // ---- vcl::TControlHost ------------------------------------------------------
  vcl::TCanvasDevice* ScreenDevice() override;
  void Invalidate() override;
  void Changed(vcl::TControl& control) override;
  void Unbound(vcl::TControl& control) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void bind(vcl::TGraphicControl* control);
  void unbind();
  void syncFromControl();
  void syncSizeToControl();
  // True when the control has a hint and its ShowHint is on.
  bool hintShown() const noexcept;
  void showHintAt(const QPoint& globalPos);

  std::unique_ptr<QtRasterDevice> FScreen;
  std::unique_ptr<vcl::TGraphicControl> FOwned;
  vcl::TGraphicControl* FControl = nullptr;
  // FControl seen as a TControl, taken while it is alive: a control that is
  // being destroyed reports Unbound from its base destructor, when only this
  // address may still be compared.
  const vcl::TControl* FBoundControl = nullptr;
  bool FInPaint = false;      // a paintEvent is running the control's paint
  bool FSyncing = false;      // the widget is being set from the control, or the reverse
  bool FHiddenByControl = false;  // the widget was hidden because the control's Visible is false
  bool FShowWhenVisible = false;  // show the widget again when the control's Visible returns
  bool FClickPending = false; // a left press that a release turns into Click
  vcl::TSizeConstraints FAppliedConstraints;  // what the widget's minimum/maximum size was set from
  std::optional<vcl::TFont> FAppliedFont;     // the control font last given to the widget
  std::optional<vcl::TColor> FAppliedColor;   // the control colour last given to the palette
};

}  // namespace vclqt
