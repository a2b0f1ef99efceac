// SPDX-License-Identifier: MIT
// Compiled into every test program: the environment the tests rely on, set
// before main(): the Qt offscreen platform and the tests' own fonts always,
// where the build and the sources are unless the caller set them already.
#include <cstdlib>

namespace {

const bool environmentReady = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("HEBDORA_BUILD_DIR", HEBDORA_TEST_BUILD_DIR, 0);
  ::setenv("HEBDORA_SOURCE_DIR", HEBDORA_TEST_SOURCE_DIR, 0);
  // The fonts the tests chose (support/fonts.cmake), never the machine's;
  // programs the tests run inherit it.
  ::setenv("FONTCONFIG_FILE", HEBDORA_TEST_BUILD_DIR "/test-fonts/fonts.conf", 1);
  return true;
}();

}  // namespace
