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
# A configure run can come while tests of the same build run (cmake runs it
# again in a build when a CMakeLists.txt changed): the links that are right
# are left in place, so that a test never finds the directory empty or half
# made. Only a link that is missing or points elsewhere is made anew, and only
# then is the cache dropped (fontconfig also checks it against the directory).
file(MAKE_DIRECTORY ${HEBDORA_TEST_FONTS_DIR})
set(_missing_fonts "")
set(_wanted_links "")
set(_fonts_changed FALSE)
foreach(_font ${HEBDORA_TEST_FONT_FILES})
  get_filename_component(_name ${_font} NAME)
  set(_link ${HEBDORA_TEST_FONTS_DIR}/${_name})
  list(APPEND _wanted_links ${_link})
  if(NOT EXISTS ${_font})
    list(APPEND _missing_fonts ${_font})
    continue()
  endif()
  set(_target "")
  if(IS_SYMLINK ${_link})
    file(READ_SYMLINK ${_link} _target)
  endif()
  if(NOT _target STREQUAL _font)
    file(REMOVE ${_link})
    file(CREATE_LINK ${_font} ${_link} SYMBOLIC)
    set(_fonts_changed TRUE)
  endif()
endforeach()
# Anything else in the directory (a font no longer listed) goes.
file(GLOB _present LIST_DIRECTORIES TRUE ${HEBDORA_TEST_FONTS_DIR}/*)
foreach(_entry ${_present})
  if(NOT _entry IN_LIST _wanted_links)
    file(REMOVE_RECURSE ${_entry})
    set(_fonts_changed TRUE)
  endif()
endforeach()
if(_fonts_changed)
  file(REMOVE_RECURSE ${HEBDORA_TEST_FONTS_CACHE})
endif()
# Only the Qt tests draw text.
if(HEBDORA_WITH_QT AND _missing_fonts)
  list(JOIN _missing_fonts "\n  " _missing_text)
  message(FATAL_ERROR "The tests' fonts are missing (run scripts/install-deps):\n  ${_missing_text}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${CMAKE_BINARY_DIR}/test-fonts/fonts.conf @ONLY)
