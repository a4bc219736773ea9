# Helpers shared by the folders' CMakeLists.
#
# orb_library(<name> DIR <dir> [DEPS <targets>...] [LIBS <external>...])
#   One static library from every .cpp/.c file of <dir> (not its subfolders unless
#   listed with SUBDIRS). An empty folder makes an INTERFACE library, so later
#   work only adds files.
function(orb_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LIBS;SUBDIRS" ${ARGN})
  set(globs ${A_DIR}/*.cpp ${A_DIR}/*.c)
  foreach(sub ${A_SUBDIRS})
    list(APPEND globs ${A_DIR}/${sub}/*.cpp ${A_DIR}/${sub}/*.c)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
    # The standard headers nearly every file includes, parsed once per library.
    target_precompile_headers(${name} PRIVATE <algorithm> <cmath> <cstdint> <cstdio> <cstring>
      <string> <vector>)
    # The test command's builds compile a library's files eight at a time in one unit
    # (file-local names must then differ between the files of a library).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${ORB_UNITY_BUILD})
    # The game's own code stays free of warnings.
    target_compile_options(${name} PRIVATE -Werror)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_LIBS})
  endif()
endfunction()

# orb_test(<name> DIR <dir> DEPS <targets>... [SOURCES <files>...] [PER_CASE] [LABEL <label>]
#          [SUITE_LABELS <suite>=<label>...] [SLOWEST <suite.case>...])
#   One GoogleTest executable from every .cpp of tests/<dir> (and the SOURCES named, from
#   tests/), registered with CTest:
#   one test per suite (a process start costs more than most cases, above all under
#   the sanitizers), or one per case with PER_CASE (long whole-program runs, started
#   first so that they spread over the cores). LABEL gives the tests a CTest label,
#   SUITE_LABELS the tests of the suites named a label of their own instead. SLOWEST
#   names the cases that take longest, slowest first: CTest starts them before the
#   others (in a fresh build it knows no times), so that one long case started late
#   does not keep the cores waiting at the end.
#   With ORB_WHOLE_TESTS on, an executable run a suite at a time (not PER_CASE) is also
#   registered whole, as a test of its own name that runs every case in one process in a
#   shuffled order (label "whole"; the seed is $GTEST_RANDOM_SEED, a new one each run
#   when unset, printed first in its output), and its per-suite tests take the label
#   "suite": `ctest -LE suite` runs the executables whole, and a leak from one test into
#   the next, whatever their suites, fails there.
function(orb_test name)
  cmake_parse_arguments(A "PER_CASE" "DIR;LABEL" "DEPS;SUITE_LABELS;SLOWEST;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  list(TRANSFORM A_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orb_test_main GTest::gtest GTest::gmock)
  # The test framework's headers are most of every test file's compile time.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory>
    <functional> <algorithm>)
  # The test build compiles the files of a test executable a few at a time in one unit:
  # the framework's templates are then compiled once for several files.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ORB_UNITY_BUILD})
  # The tests' own files may be compiled apart from the code under test (the sanitizer
  # build compiles them unoptimised: most of its compile time, little of its run time).
  # The options are given as on a command line ("-O0 -g0"), not as a CMake list.
  if(ORB_TEST_CODE_OPTIONS)
    separate_arguments(test_code_options UNIX_COMMAND "${ORB_TEST_CODE_OPTIONS}")
    target_compile_options(${name} PRIVATE ${test_code_options})
  endif()
  # libFuzzer's coverage is for the code under test, not for the tests themselves.
  if(ORB_FUZZ_TARGETS)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_compile_definitions(${name} PRIVATE
    ORB_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ORB_DATA_SRC_DIR="${PROJECT_SOURCE_DIR}/data"
    ORB_GAME_DIR="${GAME_DIR}")
  set(per_case OFF)
  set(cost 1)
  if(A_PER_CASE)
    set(per_case ON)
    set(cost 1000)
  endif()
  string(REPLACE ";" "," suite_labels "${A_SUITE_LABELS}")
  string(REPLACE ";" "," slowest "${A_SLOWEST}")
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(whole OFF)
  if(ORB_WHOLE_TESTS AND NOT A_PER_CASE)
    set(whole ON)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DOUT=${ctest_file}
      -DPER_CASE=${per_case} -DCOST=${cost} -DLABEL=${A_LABEL} "-DSUITE_LABELS=${suite_labels}"
      "-DSLOWEST=${slowest}" -DWHOLE=${whole} -DNAME=${name}
      -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    BYPRODUCTS ${ctest_file} VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file} "if(EXISTS [=[${ctest_file}]=])\n  include([=[${ctest_file}]=])\n"
    "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# orb_bench(<name> SOURCES <files>... DEPS <targets>...)
function(orb_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE ORB_GAME_DIR="${GAME_DIR}")
  add_dependencies(programs ${name})
endfunction()

# orb_generator(<tool target> [ARGS ...])
#   Runs a data generator from tools/ at build time; it writes into the game folder.
#   It re-runs only when the tool itself is rebuilt.
function(orb_generator tool)
  cmake_parse_arguments(A "" "" "ARGS" ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/stamps/${tool}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/stamps
    COMMAND $<TARGET_FILE:${tool}> ${GAME_DIR} ${A_ARGS}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool}
    WORKING_DIRECTORY ${GAME_DIR}
    COMMENT "Generating game data with ${tool}")
  add_custom_target(run_${tool} ALL DEPENDS ${stamp})
  add_dependencies(gamedata run_${tool})
endfunction()
