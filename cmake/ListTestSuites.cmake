# Run at build time by orb_test: lists a test executable's cases and writes the CTest
# file that registers them, one test per suite (one process runs the suite's cases in
# a row) or, with PER_CASE, one test per case (for long cases that should spread over
# the cores).
#   -DEXE=<executable> -DOUT=<ctest file> -DPER_CASE=ON|OFF -DCOST=<n>
#   [-DLABEL=<label>] [-DSUITE_LABELS=<suite>=<label>,...]: the tests' CTest label, or
#   other labels for the tests of some suites. [-DSLOWEST=<name>,...]: the tests that
#   take longest, slowest first, given costs above every other's so that CTest starts
#   them first and in this order.
#   [-DWHOLE=ON -DNAME=<name>]: the executable registered whole as well, as the test
#   <name> (label "whole"), shuffled, and its suites' tests labelled "suite".
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(suite "")
set(cases 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    string(REGEX REPLACE "\\.$" "" suite "${name}")
    if(NOT PER_CASE)
      list(APPEND names "${suite}")
    endif()
  else()
    math(EXPR cases "${cases} + 1")
    if(PER_CASE)
      list(APPEND names "${suite}.${name}")
    endif()
  endif()
endforeach()

string(REPLACE "," ";" slowest "${SLOWEST}")
list(LENGTH slowest slowest_count)
set(script "")
foreach(name IN LISTS names)
  set(cost ${COST})
  list(FIND slowest "${name}" rank)
  if(rank GREATER_EQUAL 0)
    math(EXPR cost "${COST} * (1 + ${slowest_count} - ${rank})")
  endif()
  if(PER_CASE)
    set(filter "${name}")
  else()
    set(filter "${name}.*")
  endif()
  string(APPEND script "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n")
  string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[SDL_AUDIODRIVER=dummy;PLATFORM_MSGBOX=stderr]=] COST ${cost})\n")
  set(label "${LABEL}")
  string(REPLACE "," ";" rules "${SUITE_LABELS}")
  foreach(rule IN LISTS rules)
    string(REPLACE "=" ";" pair "${rule}")
    list(GET pair 0 suite)
    if(name MATCHES "^${suite}(\\.|$)")
      list(GET pair 1 label)
    endif()
  endforeach()
  if(WHOLE)
    list(APPEND label suite)
  endif()
  if(NOT label STREQUAL "")
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${label}]=])\n")
  endif()
endforeach()

# The whole executable, every case in one process in a shuffled order; its cost, the
# number of its cases, starts the largest first.
if(WHOLE)
  set(label "${LABEL}")
  list(APPEND label whole)
  string(APPEND script "add_test([=[${NAME}]=] [=[${EXE}]=] --gtest_shuffle)\n")
  string(APPEND script "set_tests_properties([=[${NAME}]=] PROPERTIES ENVIRONMENT [=[SDL_AUDIODRIVER=dummy;PLATFORM_MSGBOX=stderr]=] COST ${cases} LABELS [=[${label}]=])\n")
endif()
file(WRITE "${OUT}" "${script}")
