// SPDX-License-Identifier: MIT
// SetTime, SetTimes, ClearTimes, the filter writers and Paint on a control in
// random states (FuzzedControl checks each call's contract).
#include <cstdint>

#include "ControlState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  hebdora::fuzz::FuzzedControl control;
  for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) control.Act(input);
  return 0;
}
