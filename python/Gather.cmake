# SPDX-License-Identifier: MIT
# After sip-build: the package's Python files and the extension module it
# built, together in TO (the package directory of the build tree).
file(GLOB_RECURSE _modules "${FROM}/_hebdora*.so")
file(GLOB_RECURSE _stubs "${FROM}/_hebdora.pyi")
list(LENGTH _modules _n)
if(NOT _n EQUAL 1)
  message(FATAL_ERROR "sip-build left ${_n} modules in ${FROM}: ${_modules}")
endif()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(GLOB _py "${PACKAGE}/*.py")
file(COPY ${_py} ${_modules} ${_stubs} DESTINATION "${TO}")
file(TOUCH "${TO}/.built")
