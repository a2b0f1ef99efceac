# SPDX-License-Identifier: MIT
# The Designer tests: the plugin, its glyph
# decoder and .ui forms through QUiLoader. Included from extra.cmake.
find_package(Qt6 REQUIRED COMPONENTS UiTools)
target_link_libraries(test_qt PRIVATE Qt6::UiTools Qt6::UiPlugin)
target_sources(test_qt PRIVATE ${PROJECT_SOURCE_DIR}/qt/designer/DibImage.cpp)
target_include_directories(test_qt PRIVATE ${PROJECT_SOURCE_DIR}/qt/designer)
add_dependencies(test_qt hebdoradesigner)
