# SPDX-License-Identifier: MIT
# The widget on screens of several device pixel ratios: a program of its own,
# since a Qt application's screens are fixed when it starts. Included from
# extra.cmake.
hebdora_test(test_qt_hidpi LIBS HebdoraQt SOURCES qt/widget/HighDpiTest.cpp)
target_link_libraries(test_qt_hidpi PRIVATE Qt6::Test Qt6::Widgets)
