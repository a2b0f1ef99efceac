# SPDX-License-Identifier: MIT
# Runs the null example (PROGRAM) and checks its exit code and what it printed,
# in order.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}\n${err}")
endif()
set(expected
  "bitmap: box 200,0-300,400 "
  "bitmap: text 202,2 \"Tue   1/4/2000\""
  "bitmap: box [0-9,-]+ filled 00FFFF, text [0-9]+,[0-9]+ \"Review\""
  "bitmap: box [0-9,-]+ filled [0-9A-F]+, text [0-9]+,[0-9]+ \"Lunch\""
  "screen: copy of 700x400 to 0,0"
  "pointer over \"ref 17\""
  "under the pointer: 1/4/2000 10:00"
  "pointer off the appointment")
set(rest "${out}")
foreach(line IN LISTS expected)
  string(REGEX MATCH "${line}[^\n]*\n" found "${rest}")
  if(NOT found)
    message(FATAL_ERROR "missing, in this order: ${line}\n--- output ---\n${out}")
  endif()
  string(FIND "${rest}" "${found}" at)
  string(LENGTH "${found}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
