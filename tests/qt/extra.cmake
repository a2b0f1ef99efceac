target_link_libraries(test_qt PRIVATE Qt6::Test Qt6::Widgets)
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
