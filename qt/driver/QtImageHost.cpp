// SPDX-License-Identifier: MIT
#include "hebdora/qt/driver/QtImageHost.h"

#include <algorithm>
#include <vector>

namespace vclqt {

class VCL50QT_NO_EXPORT QtImageHost::Private {
 public:
  QtRasterDevice m_screen;
  std::vector<vcl::TControl*> m_controls;  // bound here, in binding order
  int m_invalidations = 0;
};

QtImageHost::QtImageHost() : d(std::make_unique<Private>()) {}

QtImageHost::~QtImageHost() {
  // Unbinding calls Unbound, which edits the list; work on a copy.
  const std::vector<vcl::TControl*> bound = d->m_controls;
  for (vcl::TControl* control : bound) control->Bind(nullptr);
}

void QtImageHost::bind(vcl::TControl& control) {
  if (control.Host() != this) {
    control.Bind(this);
    d->m_controls.push_back(&control);
  }
  Changed(control);
}

QtRasterDevice& QtImageHost::screen() noexcept { return d->m_screen; }
const QImage& QtImageHost::image() { return d->m_screen.Image(); }
int QtImageHost::invalidations() const noexcept { return d->m_invalidations; }

vcl::TCanvasDevice* QtImageHost::ScreenDevice() { return &d->m_screen; }
void QtImageHost::Invalidate() { ++d->m_invalidations; }

void QtImageHost::Changed(vcl::TControl& control) {
  if (control.Host() != this) return;
  d->m_screen.SetSize(control.Width(), control.Height());
}

void QtImageHost::Unbound(vcl::TControl& control) {
  auto& controls = d->m_controls;
  controls.erase(std::remove(controls.begin(), controls.end(), &control), controls.end());
}

}  // namespace vclqt
