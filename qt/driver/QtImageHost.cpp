#include "hebdora/qt/driver/QtImageHost.h"

#include <algorithm>

namespace vclqt {

QtImageHost::~QtImageHost() {
  // Unbinding calls Unbound, which edits the list; work on a copy.
  const std::vector<vcl::TControl*> bound = FControls;
  for (vcl::TControl* control : bound) control->Bind(nullptr);
}

void QtImageHost::Bind(vcl::TControl& control) {
  if (control.Host() != this) {
    control.Bind(this);
    FControls.push_back(&control);
  }
  Changed(control);
}

void QtImageHost::Changed(vcl::TControl& control) {
  if (control.Host() != this) return;
  FScreen.SetSize(control.Width(), control.Height());
}

void QtImageHost::Unbound(vcl::TControl& control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), &control), FControls.end());
}

}  // namespace vclqt
