# One library per module folder; tests and benchmarks sit beside the code.
#
#   orvel_module(NAME <target> [LIBS ...] [TEST_LIBS ...] [EXCLUDE regex...]
#                [PUBLIC_HEADERS header...] [FRIENDS path...]
#                [TEST_ENVIRONMENT VAR=value...] [THREAD_TESTS file...])
#
# Sources: every .cpp/.c below the current folder except Tests/, Benchmarks/,
#          Stubs/ and TestSupport/.
# Stubs:   Stubs/*.cpp -> <target>Stubs, over <target>: stand-ins for a subsystem
#          not built yet. The product library never compiles them; only the
#          player links them, and a stand-in is installed through a seam the
#          product declares.
# Test support: TestSupport/ holds controls and test doubles for the module's
#          seams, included by tests only (this module's and those above), and
#          compiled into no library.
# Tests:   Tests/*.cpp -> <target>Tests, registered with CTest one entry per test
#          suite (see cmake/OrvelTestSuites.cmake for the suites that keep a process
#          per case).
#          TEST_ENVIRONMENT sets variables for every test of the module (a
#          software renderer's settings, for example).
#          THREAD_TESTS names the files of Tests/ whose cases start threads or
#          touch shared state from several threads: their suites carry the label
#          "threads", which tools/run-tsan.sh builds and runs under ThreadSanitizer.
#          A module that adds such a test names its file here.
# Benchmarks: Benchmarks/*.cpp -> <target>Benchmarks (only with ORVEL_BUILD_BENCHMARKS).
# PUBLIC_HEADERS (relative to the folder, wildcards allowed) are the headers
# modules above may include; FRIENDS (relative to the root) are the files of
# other modules that may include all of this one's. Both are read by
# tools/ModuleBoundaries/check-module-boundaries.py, which also keeps every
# module to the modules below it in the ORVEL_MODULES list.

set(ORVEL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

function(orvel_apply_common target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${ORVEL_WARNINGS} -fcheck-new -ffp-contract=off>)
endfunction()

# The engine's global operator new/delete: linked as object files into every
# executable so the linker can never drop them in favour of the C++ runtime's.
function(orvel_executable target)
  orvel_apply_common(${target})
  if(TARGET CoreNewDelete)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:CoreNewDelete>)
    target_link_libraries(${target} PRIVATE Core)
  endif()
endfunction()

# Test code is built for quick compiles and quick process start: a little
# optimisation with line tables only, one shared precompiled header for the test
# framework and the standard library, and executables that are not position
# independent (a sanitized test process would otherwise spend much of its start
# relocating itself).
set(ORVEL_TEST_COMPILE_OPTIONS -O1 -g1 -fno-pie)

function(orvel_test_support)
  add_library(OrvelTestPch OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(OrvelTestPch PRIVATE GTest::gtest)
  orvel_apply_common(OrvelTestPch)
  target_compile_options(OrvelTestPch PRIVATE ${ORVEL_TEST_COMPILE_OPTIONS})
  target_precompile_headers(OrvelTestPch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
    <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <mutex> <random>
    <set> <sstream> <string> <string_view> <thread> <tuple> <unordered_map>
    <unordered_set> <utility> <vector>)
endfunction()

# A test executable: the test build options, the shared precompiled header, and
# its suites registered with CTest once it is built.
# thread_sources: its files whose suites are labelled "threads" as well.
function(orvel_test_executable exe labels thread_sources)
  set(environment "${ARGN}")
  orvel_executable(${exe})
  target_compile_options(${exe} PRIVATE ${ORVEL_TEST_COMPILE_OPTIONS})
  target_link_options(${exe} PRIVATE -no-pie)
  target_precompile_headers(${exe} REUSE_FROM OrvelTestPch)
  orvel_register_test_suites(${exe} "${labels}" "${thread_sources}" "${environment}")
  if(thread_sources)
    set_property(GLOBAL APPEND PROPERTY ORVEL_THREAD_TEST_EXECUTABLES ${exe})
  endif()
endfunction()

function(orvel_module)
  cmake_parse_arguments(M "" "NAME" "LIBS;TEST_LIBS;EXCLUDE;PUBLIC_HEADERS;FRIENDS;TEST_ENVIRONMENT;THREAD_TESTS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/(Tests|Benchmarks|Stubs|TestSupport)/")
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${M_NAME} STATIC ${srcs})
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME} PUBLIC ${M_LIBS} Threads::Threads)
  orvel_apply_common(${M_NAME})

  file(GLOB stubs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Stubs/*.cpp)
  if(stubs)
    add_library(${M_NAME}Stubs STATIC ${stubs})
    target_link_libraries(${M_NAME}Stubs PUBLIC ${M_NAME})
    orvel_apply_common(${M_NAME}Stubs)
  endif()

  # Tests named *GCTests.cpp need the conservative garbage collector, which
  # AddressSanitizer's fake stacks hide pointers from: they get the "gc" label
  # and their own executable so the sanitizer run can leave them out.
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  set(gc_tests ${tests})
  list(FILTER gc_tests INCLUDE REGEX "GCTests\\.cpp$")
  list(FILTER tests EXCLUDE REGEX "GCTests\\.cpp$")
  set(thread_tests "")
  foreach(name IN LISTS M_THREAD_TESTS)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/Tests/${name})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${M_NAME}: THREAD_TESTS names ${name}, which is not in Tests/")
    endif()
    list(APPEND thread_tests ${path})
  endforeach()
  if(ORVEL_BUILD_TESTS)
    foreach(kind IN ITEMS "" "GC")
      if(kind STREQUAL "GC")
        set(files ${gc_tests})
        set(labels "${M_NAME};gc")
      else()
        set(files ${tests})
        set(labels "${M_NAME}")
      endif()
      if(files)
        set(exe ${M_NAME}${kind}Tests)
        set(exe_thread_tests "")
        foreach(path IN LISTS thread_tests)
          if(path IN_LIST files)
            list(APPEND exe_thread_tests ${path})
          endif()
        endforeach()
        add_executable(${exe} ${files})
        target_link_libraries(${exe} PRIVATE ${M_NAME} ${M_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
        orvel_test_executable(${exe} "${labels}" "${exe_thread_tests}" ${M_TEST_ENVIRONMENT})
      endif()
    endforeach()
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Benchmarks/*.cpp)
  if(ORVEL_BUILD_BENCHMARKS AND benches)
    add_executable(${M_NAME}Benchmarks ${benches})
    # benchmark_main supplies main() unless a file of the module defines its own.
    target_link_libraries(${M_NAME}Benchmarks PRIVATE ${M_NAME} benchmark::benchmark benchmark::benchmark_main)
    orvel_executable(${M_NAME}Benchmarks)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/OrvelTestSuites.cmake)
