# SPDX-License-Identifier: MIT
# The fonts every test draws and measures with: a fontconfig configuration in
# the build tree (test-fonts/fonts.conf) that sees only the font files below,
# linked into test-fonts/files, with its cache in test-fonts/cache. The test
# environment (support/TestEnvironment.cpp) sets FONTCONFIG_FILE to it, so
# pictures do not depend on the fonts a machine has. Each file comes from a
# Debian package that scripts/install-deps installs. Included from
# tests/CMakeLists.txt.
set(HEBDORA_TEST_FONT_FILES
  # fonts-dejavu-core
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
  # fonts-dejavu-extra: the italic faces
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf
  # fonts-droid-fallback: Chinese, Japanese and Korean, for the texts of other scripts
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)

set(HEBDORA_TEST_FONTS_DIR ${CMAKE_BINARY_DIR}/test-fonts/files)
set(HEBDORA_TEST_FONTS_CACHE ${CMAKE_BINARY_DIR}/test-fonts/cache)
file(REMOVE_RECURSE ${HEBDORA_TEST_FONTS_DIR} ${HEBDORA_TEST_FONTS_CACHE})
file(MAKE_DIRECTORY ${HEBDORA_TEST_FONTS_DIR})
set(_missing_fonts "")
foreach(_font ${HEBDORA_TEST_FONT_FILES})
  if(EXISTS ${_font})
    get_filename_component(_name ${_font} NAME)
    file(CREATE_LINK ${_font} ${HEBDORA_TEST_FONTS_DIR}/${_name} SYMBOLIC)
  else()
    list(APPEND _missing_fonts ${_font})
  endif()
endforeach()
# Only the Qt tests draw text.
if(HEBDORA_WITH_QT AND _missing_fonts)
  list(JOIN _missing_fonts "\n  " _missing_text)
  message(FATAL_ERROR "The tests' fonts are missing (run scripts/install-deps):\n  ${_missing_text}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${CMAKE_BINARY_DIR}/test-fonts/fonts.conf @ONLY)
