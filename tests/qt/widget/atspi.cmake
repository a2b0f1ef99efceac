# SPDX-License-Identifier: MIT
# The accessibility events, which Qt delivers only while its AT-SPI bridge is
# active: a program of its own on the xcb platform, run through with-atspi.
# Included from extra.cmake.
add_executable(test_qt_atspi qt/widget/AccessibleEventsTest.cpp support/TestEnvironment.cpp)
target_compile_definitions(test_qt_atspi PRIVATE HEBDORA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
  HEBDORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(test_qt_atspi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_qt_atspi PRIVATE HebdoraQt Qt6::Test Qt6::Widgets GTest::gtest)
add_test(NAME AccessibleEvents.ThroughTheAtSpiBridge
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/qt/widget/with-atspi $<TARGET_FILE:test_qt_atspi>)
set_tests_properties(AccessibleEvents.ThroughTheAtSpiBridge PROPERTIES TIMEOUT 120)
