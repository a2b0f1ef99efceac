// SPDX-License-Identifier: MIT
// Compiled into every test program: the environment the tests rely on, set
// before main() unless the caller set it already (the Qt offscreen platform,
// set them, where the build and the sources are.
#include <cstdlib>

namespace {

const bool environmentReady = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("HEBDORA_BUILD_DIR", HEBDORA_TEST_BUILD_DIR, 0);
  ::setenv("HEBDORA_SOURCE_DIR", HEBDORA_TEST_SOURCE_DIR, 0);
  return true;
}();

}  // namespace
