# SPDX-License-Identifier: MIT
# The Qt Quick tests: tst_*.qml of this folder run by one Qt Quick Test
# program against the build tree's module Hebdora.
if(TARGET HebdoraQuickPlugin)
  find_package(Qt6 REQUIRED COMPONENTS QuickTest)
  add_executable(test_quick ${CMAKE_CURRENT_LIST_DIR}/QuickTestMain.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  set_target_properties(test_quick PROPERTIES AUTOMOC ON)
  target_compile_definitions(test_quick PRIVATE
    HEBDORA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    HEBDORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HEBDORA_QUICK_FIXTURES="${CMAKE_CURRENT_LIST_DIR}"
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
  target_link_libraries(test_quick PRIVATE Qt6::QuickTest Qt6::Quick Qt6::Gui HebdoraWeekView)
  add_dependencies(test_quick HebdoraQuickPlugin)
  add_test(NAME quick_weekview COMMAND test_quick -input ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(quick_weekview PROPERTIES TIMEOUT 120)
endif()
