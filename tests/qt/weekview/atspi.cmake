# SPDX-License-Identifier: MIT
# The week view's accessibility events, which Qt delivers only while its AT-SPI
# bridge is active: a program of its own on the xcb platform, run through the
# widget's with-atspi.
add_executable(test_weekview_atspi qt/weekview/AccessibleEventsTest.cpp support/TestEnvironment.cpp)
target_compile_definitions(test_weekview_atspi PRIVATE HEBDORA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
  HEBDORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(test_weekview_atspi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_weekview_atspi PRIVATE HebdoraWeekView Qt6::Test Qt6::Widgets GTest::gtest)
add_test(NAME WeekViewAccessibleEvents.ThroughTheAtSpiBridge
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/qt/widget/with-atspi $<TARGET_FILE:test_weekview_atspi>)
set_tests_properties(WeekViewAccessibleEvents.ThroughTheAtSpiBridge PROPERTIES TIMEOUT 120)
