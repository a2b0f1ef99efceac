#include "hebdora/qt/driver/QtImageHost.h"

namespace vclqt {

void QtImageHost::Bind(vcl::TControl& control) {
  control.Bind(this);
  Changed(control);
}

void QtImageHost::Changed(vcl::TControl& control) {
  if (control.Host() != this) return;
  FScreen.SetSize(control.Width(), control.Height());
}

}  // namespace vclqt
