# SPDX-License-Identifier: MIT
# The command-line tests run the real hebdora-render and hebdora-demo; the reader tests use the sample library.
target_link_libraries(test_apps PRIVATE hebdora_sample)
add_dependencies(test_apps hebdora-render hebdora-demo)
# The sample calendars are read through the iCalendar library.
target_link_libraries(test_apps PRIVATE HebdoraICal)
# hebdora-demo --quick, where the QML module is built.
if(TARGET HebdoraQuickPlugin)
  target_compile_definitions(test_apps PRIVATE HEBDORA_DEMO_QUICK)
endif()
# The demo's undoable creations and deletions, over the iCalendar model.
hebdora_test(test_demo_edits LIBS HebdoraQtICal Qt6::Gui SOURCES
  apps/hebdora-demo/EventCommandTest.cpp
  ${PROJECT_SOURCE_DIR}/apps/hebdora-demo/EventCommand.cpp)
target_include_directories(test_demo_edits PRIVATE ${PROJECT_SOURCE_DIR}/apps/hebdora-demo)
