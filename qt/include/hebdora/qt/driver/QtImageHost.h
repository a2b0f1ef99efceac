// SPDX-License-Identifier: MIT
// A host without a window: the control's screen is an image.
#pragma once

#include <memory>

#include "hebdora/qt/Vcl50QtExport.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/Controls.h"

namespace vclqt {

// Stands in for the window of one control, with a QtRasterDevice as its
// screen, for rendering to files and for measurements. The screen follows the
// control's size on bind() and whenever the control reports a change.
// Invalidations are only counted: the owner decides when to paint
// (TGraphicControl::PaintControl).
//
// Either may go first: a control destroyed first leaves the host (Unbound),
// a host destroyed first unbinds the controls still bound to it.
class VCL50QT_EXPORT QtImageHost : public vcl::TControlHost {
 public:
  QtImageHost();
  ~QtImageHost() override;
  QtImageHost(const QtImageHost&) = delete;
  QtImageHost& operator=(const QtImageHost&) = delete;

  // Binds control to this host (raises vcl::Exception when it is bound to
  // another one) and sizes the screen to it.
  void bind(vcl::TControl& control);

  QtRasterDevice& screen() noexcept;
  // What has reached the screen so far.
  const QImage& image();
  int invalidations() const noexcept;

  // ---- vcl::TControlHost ------------------------------------------------------
  vcl::TCanvasDevice* ScreenDevice() override;
  void Invalidate() override;
  void Changed(vcl::TControl& control) override;
  void Unbound(vcl::TControl& control) override;

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace vclqt
