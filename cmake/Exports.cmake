# SPDX-License-Identifier: MIT
# What each library exports.
#
# All code is compiled with hidden visibility; a library's API is what its
# headers mark with the macro <BASE>_EXPORT of the header GenerateExportHeader
# writes for it. Instances of standard-library templates that the library's
# code uses would still be exported (the standard headers give them default
# visibility), among them GNU-unique objects that keep a loaded library from
# ever being unmapped; the linker's export list of the library therefore admits
# only its own namespaces (functions, data, their vtables, typeinfo and thunks)
# and the C entry points it names.
include(GenerateExportHeader)

# hebdora_exports(<target> BASE <base> HEADER <include path>
#                 [NAMESPACES <ns>...] [C_SYMBOLS <name>...])
#   Generates <include path> (for example vcl50/Vcl50Export.h) defining
#   <base>_EXPORT, adds it to the target's installed headers (file set
#   export_header, beside the file set HEADERS of the written headers), and
#   links the target with an export list of NAMESPACES and C_SYMBOLS.
function(hebdora_exports target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BASE;HEADER" "NAMESPACES;C_SYMBOLS")
  if(arg_HEADER)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/export)
    generate_export_header(${target} BASE_NAME ${arg_BASE} EXPORT_FILE_NAME ${dir}/${arg_HEADER})
    target_sources(${target} PUBLIC FILE_SET export_header TYPE HEADERS BASE_DIRS ${dir}
      FILES ${dir}/${arg_HEADER})
  endif()

  # Version-script patterns match demangled names; '?' stands for the blank,
  # which a pattern cannot hold.
  set(cxx "")
  foreach(ns IN LISTS arg_NAMESPACES)
    foreach(prefix "" "typeinfo?for?" "typeinfo?name?for?" "vtable?for?" "VTT?for?"
                   "non-virtual?thunk?to?" "virtual?thunk?to?")
      string(APPEND cxx "      ${prefix}${ns}::*;\n")
    endforeach()
  endforeach()
  set(script "{\n  global:\n")
  if(cxx)
    string(APPEND script "    extern \"C++\" {\n${cxx}    };\n")
  endif()
  foreach(symbol IN LISTS arg_C_SYMBOLS)
    string(APPEND script "    ${symbol};\n")
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
