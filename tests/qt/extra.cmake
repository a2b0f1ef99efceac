target_link_libraries(test_qt PRIVATE Qt6::Test Qt6::Widgets)
