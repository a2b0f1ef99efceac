# SPDX-License-Identifier: MIT
# The vector export tests write SVG and read it back as XML; the print tests
# print through a QPrinter.
find_package(Qt6 REQUIRED COMPONENTS Test Svg Xml PrintSupport)
target_link_libraries(test_qt PRIVATE Qt6::Test Qt6::Widgets)
target_link_libraries(test_qt PRIVATE Qt6::Svg Qt6::Xml Qt6::PrintSupport)
include(${CMAKE_CURRENT_LIST_DIR}/designer/extra.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/widget/hidpi.cmake)
# The palette tests measure the sample week of the applications.
target_link_libraries(test_qt PRIVATE hebdora_sample)
# The calendar feed of the widget.
target_link_libraries(test_qt PRIVATE HebdoraQtICal)
include(${CMAKE_CURRENT_LIST_DIR}/widget/atspi.cmake)
# The calendar model follows any object with a view's properties (a QObject of the test).
set_target_properties(test_qt PROPERTIES AUTOMOC ON)
# The raster device's text cache and put-off texts, built into the test to be
# tested by themselves.
target_sources(test_qt PRIVATE ${PROJECT_SOURCE_DIR}/qt/driver/TextCache.cpp
  ${PROJECT_SOURCE_DIR}/qt/driver/PendingTexts.cpp)
target_include_directories(test_qt PRIVATE ${PROJECT_SOURCE_DIR}/qt/driver)
