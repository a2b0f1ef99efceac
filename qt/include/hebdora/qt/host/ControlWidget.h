// SPDX-License-Identifier: MIT
// The window host: shows a class-library graphic control in a QWidget.
#pragma once

#include <QWidget>
#include <memory>

#include "hebdora/qt/Vcl50QtExport.h"
#include "hebdora/qt/host/ErrorHandler.h"
#include "vcl50/Controls.h"

namespace vclqt {

class QtGraphicsDriver;
class QtRasterDevice;

// Installs a QtGraphicsDriver as the process default graphics driver (the one
// of bitmaps whose control is bound to no host window) unless one is
// installed already.
VCL50QT_EXPORT void EnsureGraphicsDriver();

// A QWidget that hosts one vcl::TGraphicControl. The control fills the widget:
//
// - its Canvas draws on the widget's screen surface, a QtRasterDevice of the
//   widget's size, and its off-screen bitmaps on surfaces of the widget's own
//   QtGraphicsDriver (graphicsDriver()), which resolves system colours with
//   the widget's palette; both are drawn at the device pixel ratio of the
//   screen the widget is on (devicePixelRatioF(), followed when the widget
//   moves to another screen), in the control's own logical coordinates, so the
//   control computes and draws exactly what it does at ratio 1;
// - painting: a direct paint of the control (a writer that paints at once)
//   reaches the screen surface at once and is presented by the next paint
//   event without painting the control again, and so is the picture of a
//   presentPicture() (for what a subclass draws over it: a focus frame). Every
//   other paint event paints the control anew and shows it: the first show, a resize, a palette or
//   font change, a deferred repaint of the control (Invalidate, CM_COLORCHANGED), repaintControl(),
//   and Qt's own update() and repaint();
// - a control whose canvas pen is still the default one (solid black, width 1)
//   when it is bound gets clWindowText as its pen colour, the palette's text
//   colour, so that its rules and outlines stay visible on a dark palette; a
//   pen the host has set before or sets later is kept as it is;
// - resizing the widget sets the control's Width and Height; the control's
//   Constraints become the widget's minimum and maximum size;
// - every mouse move becomes Perform(WM_MOUSEMOVE, MK_* keys, position) in
//   client coordinates (mouse tracking is on); presses, releases and double
//   clicks become MouseDown, MouseUp, Click and DblClick;
// - Enabled, Visible, Font, Color and Hint of the control are shown by the
//   widget (the Hint as tooltip while the control's ShowHint is on; an open
//   tooltip follows the Hint as the pointer moves).
//
// Whatever the control raises in these paths goes to the error handler
// (ErrorHandler.h).
class VCL50QT_EXPORT ControlWidget : public QWidget, public vcl::TControlHost {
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
  vcl::TGraphicControl* hostedControl() const noexcept;

  // The screen surface the control's canvas draws on.
  QtRasterDevice& screen() noexcept;
  // What the control last put on the screen.
  const QImage& screenImage();
  // The driver of the screen and of the hosted control's bitmaps.
  QtGraphicsDriver& graphicsDriver() noexcept;

  // Marks the control's last picture stale and schedules a paint event in
  // which the control paints anew: for a change that the control shows only
  // at its next paint.
  void repaintControl();
  // Schedules a paint event that shows the control's last picture again
  // without painting the control, for a change only in what a subclass draws
  // over that picture. When the picture has gone stale meanwhile (a resize,
  // repaintControl()), the control paints anew as usual.
  void presentPicture();

  QSize sizeHint() const override;

  // ---- vcl::TControlHost ------------------------------------------------------
  vcl::TCanvasDevice* ScreenDevice() override;
  void Invalidate() override;
  void Changed(vcl::TControl& control) override;
  void Unbound(vcl::TControl& control) override;
  std::shared_ptr<vcl::TGraphicsDriver> BitmapDriver() override;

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
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace vclqt
