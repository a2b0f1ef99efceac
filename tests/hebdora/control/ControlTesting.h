// SPDX-License-Identifier: MIT
// A control that counts its paints and colour notifications instead of
// drawing, and can be told to fail its paint the way a bad time text does.
#pragma once

#include "hebdora/Hebdora.h"

namespace hebdora::control_test {

struct Counting : THebdora {
  using THebdora::THebdora;

  int paints = 0;
  int colorChanges = 0;
  bool failPaint = false;

  void Paint() override {
    ++paints;
    if (failPaint) throw vcl::EConvertError("'x' is not a valid time");
  }
  void CMColorChanged(vcl::TMessage& message) override {
    ++colorChanges;
    THebdora::CMColorChanged(message);
  }
};

}  // namespace hebdora::control_test
