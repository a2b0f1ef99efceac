// A host without a window: the control's screen is an image.
#pragma once

#include <vector>

#include "hebdora/qt/Vcl50QtExport.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/Controls.h"

namespace vclqt {

// Stands in for the window of one control, with a QtRasterDevice as its
// screen, for rendering to files and for measurements. The screen follows the
// control's size on Bind and whenever the control reports a change.
// Invalidations are only counted: the owner decides when to paint
// (TGraphicControl::PaintControl).
//
// Either may go first: a control destroyed first leaves the host (Unbound),
// a host destroyed first unbinds the controls still bound to it.
class VCL50QT_EXPORT QtImageHost : public vcl::TControlHost {
 public:
  QtImageHost() = default;
  ~QtImageHost() override;
  QtImageHost(const QtImageHost&) = delete;
  QtImageHost& operator=(const QtImageHost&) = delete;

  // Binds control to this host (raises vcl::Exception when it is bound to
  // another one) and sizes the screen to it.
  void Bind(vcl::TControl& control);

  vcl::TCanvasDevice* ScreenDevice() override { return &FScreen; }
  void Invalidate() override { ++FInvalidations; }
  void Changed(vcl::TControl& control) override;
  void Unbound(vcl::TControl& control) override;

  QtRasterDevice& Screen() noexcept { return FScreen; }
  // What has reached the screen so far.
  const QImage& Image() { return FScreen.Image(); }
  int Invalidations() const noexcept { return FInvalidations; }

 private:
  QtRasterDevice FScreen;
  std::vector<vcl::TControl*> FControls;  // bound here, in binding order
  int FInvalidations = 0;
};

}  // namespace vclqt
