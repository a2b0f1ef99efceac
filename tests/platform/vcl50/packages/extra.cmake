# SPDX-License-Identifier: MIT
# Fake packages for the loader's failure paths, built from one source, and the
# built package itself, which the loader tests load without linking it.
foreach(kind FORWARDER NOT_PACKAGE_MODULE BAD_DESCRIPTION DUPLICATE INIT_THROWS FIN_THROWS
             REGISTERS_WHEN_MAPPED REFUSED_AFTER_REGISTERING RESOURCE_THROWS PLAIN)
  string(TOLOWER ${kind} lower)
  add_library(fake_${lower} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/FakePackage.cpp)
  target_compile_definitions(fake_${lower} PRIVATE FAKE_KIND_${kind})
  target_link_libraries(fake_${lower} PRIVATE vcl50)
  if(kind STREQUAL "FORWARDER")
    target_link_libraries(fake_${lower} PRIVATE Hebdorapk)
  endif()
  set_target_properties(fake_${lower} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
  add_dependencies(test_platform fake_${lower})
endforeach()
add_dependencies(test_platform Hebdorapk)
