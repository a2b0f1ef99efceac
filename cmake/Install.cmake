# SPDX-License-Identifier: MIT
# Installation: the libraries, their headers, the CMake package Hebdora
# (find_package(Hebdora) gives Hebdora::Hebdora, Hebdora::Widget,
# Hebdora::ICal, Hebdora::Agenda, Hebdora::WeekView and Hebdora::CalDav), the pkg-config files hebdora.pc and hebdora-ical.pc, the Qt Designer plugin and the two programs.
#
#   cmake --install <build> [--prefix <dir>]
#
# Everything installed is relocatable: libraries find each other through
# RUNPATH $ORIGIN, the CMake package and hebdora.pc locate the prefix from
# where they lie.
include(CMakePackageConfigHelpers)

set(HEBDORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Hebdora)
set(HEBDORA_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer)

# ---- Libraries ------------------------------------------------------------------
set(_hebdora_core_targets Tarvek vcl50 Hebdorapk)
set_target_properties(Hebdorapk PROPERTIES EXPORT_NAME Hebdora)
set_target_properties(${_hebdora_core_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_hebdora_core_targets} EXPORT HebdoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILE_SET export_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(HEBDORA_WITH_QT)
  set(_hebdora_widget_targets vcl50qt HebdoraQt HebdoraQtICal HebdoraWeekView HebdoraQtCalDav)
  set_target_properties(HebdoraQt PROPERTIES EXPORT_NAME Widget)
  set_target_properties(HebdoraQtICal PROPERTIES EXPORT_NAME WidgetICal)
  set_target_properties(HebdoraWeekView PROPERTIES EXPORT_NAME WeekView)
  set_target_properties(HebdoraQtCalDav PROPERTIES EXPORT_NAME CalDav)
  set_target_properties(${_hebdora_widget_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${_hebdora_widget_targets} EXPORT HebdoraWidgetTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILE_SET export_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
# The iCalendar library (libical stays a private dependency).
set_target_properties(HebdoraICal PROPERTIES EXPORT_NAME ICal INSTALL_RPATH "$ORIGIN")
install(TARGETS HebdoraICal EXPORT HebdoraICalTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILE_SET export_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The week view's events and layout (the standard library only).
set_target_properties(HebdoraAgenda PROPERTIES EXPORT_NAME Agenda INSTALL_RPATH "$ORIGIN")
install(TARGETS HebdoraAgenda EXPORT HebdoraAgendaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILE_SET export_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# ---- CMake package ------------------------------------------------------------------
install(EXPORT HebdoraTargets NAMESPACE Hebdora:: DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})
if(HEBDORA_WITH_QT)
  install(EXPORT HebdoraWidgetTargets NAMESPACE Hebdora:: DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})
endif()
install(EXPORT HebdoraICalTargets NAMESPACE Hebdora:: DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})
install(EXPORT HebdoraAgendaTargets NAMESPACE Hebdora:: DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})
set(HEBDORA_QT_VERSION ${Qt6_VERSION})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/HebdoraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/HebdoraConfig.cmake
  INSTALL_DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/HebdoraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/HebdoraConfig.cmake ${CMAKE_BINARY_DIR}/cmake/HebdoraConfigVersion.cmake
  DESTINATION ${HEBDORA_INSTALL_CMAKEDIR})

# ---- pkg-config ------------------------------------------------------------------------
# The prefix is found from the file's own place (${pcfiledir}).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(HEBDORA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(HEBDORA_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH _up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(HEBDORA_PC_PREFIX "\${pcfiledir}/${_up}")
  set(HEBDORA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(HEBDORA_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(HEBDORA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/hebdora.pc.in ${CMAKE_BINARY_DIR}/cmake/hebdora.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/hebdora-ical.pc.in ${CMAKE_BINARY_DIR}/cmake/hebdora-ical.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/hebdora.pc ${CMAKE_BINARY_DIR}/cmake/hebdora-ical.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- Qt Designer plugin -----------------------------------------------------------------
# Into Qt's plugin folder under the prefix; with the prefix /usr on Debian that
# is the folder Designer and QUiLoader search. Elsewhere, point QT_PLUGIN_PATH
# at <prefix>/<libdir>/qt6/plugins.
if(HEBDORA_WITH_QT)
  file(RELATIVE_PATH _plugin_to_lib /root/${HEBDORA_INSTALL_PLUGINDIR} /root/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(hebdoradesigner PROPERTIES INSTALL_RPATH "$ORIGIN/${_plugin_to_lib}")
  install(TARGETS hebdoradesigner LIBRARY DESTINATION ${HEBDORA_INSTALL_PLUGINDIR})
endif()

# ---- Programs ------------------------------------------------------------------------------
# The programs install themselves (apps/); they find the libraries next door.
if(HEBDORA_WITH_QT)
  file(RELATIVE_PATH _bin_to_lib /root/${CMAKE_INSTALL_BINDIR} /root/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(hebdora-render hebdora-demo PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
endif()
