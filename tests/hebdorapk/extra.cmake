# SPDX-License-Identifier: MIT
# The package library's attach and detach (AttachDetachTest.cpp), in a program
# of its own that does not link the package, so that the library can really
# go away.
add_executable(test_package_attach ${CMAKE_CURRENT_LIST_DIR}/AttachDetachTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/TestEnvironment.cpp)
target_compile_definitions(test_package_attach PRIVATE HEBDORA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
  HEBDORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(test_package_attach PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_package_attach PRIVATE vcl50 ${CMAKE_DL_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
add_dependencies(test_package_attach Hebdorapk fake_plain)

# Language resource libraries: glyph and version record, and glyph only.
foreach(kind FULL GLYPH_ONLY)
  string(TOLOWER ${kind} lower)
  add_library(resources_${lower} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/ResourceLibrary.cpp)
  if(kind STREQUAL "GLYPH_ONLY")
    target_compile_definitions(resources_${lower} PRIVATE RESOURCES_GLYPH_ONLY)
  endif()
  target_link_libraries(resources_${lower} PRIVATE vcl50)
  set_target_properties(resources_${lower} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
  add_dependencies(test_package_attach resources_${lower})
endforeach()
gtest_discover_tests(test_package_attach DISCOVERY_TIMEOUT 60)
