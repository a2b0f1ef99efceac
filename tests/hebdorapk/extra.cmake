# Fake packages for the loader's failure paths, built from one source.
foreach(kind FORWARDER NOT_PACKAGE_MODULE BAD_DESCRIPTION DUPLICATE INIT_THROWS FIN_THROWS
             REGISTERS_WHEN_MAPPED REFUSED_AFTER_REGISTERING RESOURCE_THROWS)
  string(TOLOWER ${kind} lower)
  add_library(fake_${lower} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/FakePackage.cpp)
  target_compile_definitions(fake_${lower} PRIVATE FAKE_KIND_${kind})
  target_link_libraries(fake_${lower} PRIVATE vcl50)
  if(kind STREQUAL "FORWARDER")
    target_link_libraries(fake_${lower} PRIVATE Hebdorapk)
  endif()
  set_target_properties(fake_${lower} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
  add_dependencies(test_package fake_${lower})
endforeach()

# The install test (tests/install/): its own program, labelled "install", as it
# installs the build tree and builds a consumer project against it.
file(GLOB _install_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/install/*.cpp)
add_executable(test_install ${_install_test_sources} ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
target_link_libraries(test_install PRIVATE GTest::gtest GTest::gtest_main)
if(HEBDORA_SANITIZE)
  set(_install_test_sanitize 1)
else()
  set(_install_test_sanitize 0)
endif()
target_compile_definitions(test_install PRIVATE
  HEBDORA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
  HEBDORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  HEBDORA_CMAKE_COMMAND="${CMAKE_COMMAND}"
  HEBDORA_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
  HEBDORA_CXX_COMPILER="${CMAKE_CXX_COMPILER}"
  HEBDORA_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
  HEBDORA_TEST_SANITIZE=${_install_test_sanitize})
# Everything the install rules install must be built first.
foreach(_installed Tarvek vcl50 Hebdorapk vcl50qt HebdoraQt hebdoradesigner hebdora-render hebdora-demo)
  if(TARGET ${_installed})
    add_dependencies(test_install ${_installed})
  endif()
endforeach()
gtest_discover_tests(test_install DISCOVERY_TIMEOUT 60 PROPERTIES LABELS install TIMEOUT 900)
