# SPDX-License-Identifier: MIT
# Runs the null example (PROGRAM) and checks its exit code and what it printed,
# in order: the control's primitives, then the week's layout.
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
  "pointer off the appointment"
  "layout: week of 2000-01-03, 7 days, 7 pieces, 2 lanes"
  "layout: bar \"Visit\" days 1-2 lane 0 "
  "layout: bar \"Conference\" days 5-6 lane 0, goes on "
  "layout: bar \"Trip\" days 2-4 lane 1 "
  "layout: \"Review\" day 1 9:00-11:00 column 0 span 1 of 3 "
  "layout: \"Lunch\" day 1 10:00-11:00 column 1 span 2 of 3 at 183,440 66x40"
  "layout: \"Night shift\" day 3 22:00-24:00 column 0 span 1 of 1, goes on "
  "layout: \"Night shift\" day 4 0:00-6:00 column 0 span 1 of 1, from before ")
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
