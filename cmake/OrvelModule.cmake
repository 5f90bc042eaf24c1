# One library per module folder; tests and benchmarks sit beside the code.
#
#   orvel_module(NAME <target> [LIBS ...] [TEST_LIBS ...] [EXCLUDE regex...]
#                [PUBLIC_HEADERS header...] [FRIENDS path...]
#                [TEST_ENVIRONMENT VAR=value...] [THREAD_TESTS file...])
#
# Sources: every .cpp/.c below the current folder except Tests/, Benchmarks/,
#          Stubs/ and TestSupport/. They compile in batches (orvel_batch_sources).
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
# module to the modules in its link closure.
#
# Include roots: the compiler keeps to the same boundaries. No target sees the
# source root; each sees the include roots of its module and of the modules
# it links (cmake/OrvelModuleHeaders.cmake):
#   the module's library: its own folder less its test folders and stand-ins;
#   the module's tests, stand-ins and programs: its own folder;
#   what links the library (directly or not): its public headers;
#   what links <target>Stubs: the stand-ins' headers (Stubs/);
#   the module's tests and benchmarks, and those of the modules linking it:
#          its TestSupport/ headers;
#   the targets holding files a FRIENDS pattern names: the folder less its
#          test folders and stand-ins.
# An include of any other module's header fails to compile.

# Batched compiles: a target's C++ sources are compiled a few at a time, each
# batch one generated source that includes them in turn, so the headers they
# share are parsed once per batch instead of once per file. A batch holds files
# of one folder only: they share the most headers, a file added to a folder
# changes only that folder's batches (so only they compile again), and the
# names at file scope that must not clash between the files of one batch
# (anonymous namespaces, statics, using-declarations) are a folder's.
# ORVEL_BATCH_SIZE=1 compiles every file alone. Sources a module adds with
# compile options of their own (the generated parsers) are never batched.
# Measured on the whole sanitized tree, each object's compile summed: 16 files
# a batch take 2,909 s against 3,221 s at 8 (and 4 and 1 cost more still);
# the largest batch of 16 sanitized test files takes 1.4 GB to compile.
set(ORVEL_BATCH_SIZE 16 CACHE STRING "C++ sources per compiled batch (1: no batching)")

# out_var: the sources to compile instead of the given ones.
function(orvel_batch_sources target out_var)
  set(sources ${ARGN})
  if(ORVEL_BATCH_SIZE LESS_EQUAL 1)
    set(${out_var} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(result ${sources})
  list(FILTER result EXCLUDE REGEX "\\.cpp$")
  set(batchable ${sources})
  list(FILTER batchable INCLUDE REGEX "\\.cpp$")
  list(SORT batchable)
  set(batch_folder ${CMAKE_CURRENT_BINARY_DIR}/Batches)
  set(index 0)
  set(content "")
  set(in_batch 0)
  set(batch_dir "")
  # One pass over the sorted files: a batch ends when it is full or the folder changes.
  foreach(source IN LISTS batchable ITEMS "<end>")
    get_filename_component(dir "${source}" DIRECTORY)
    if(in_batch GREATER 0 AND (source STREQUAL "<end>" OR NOT dir STREQUAL batch_dir OR in_batch EQUAL ORVEL_BATCH_SIZE))
      if(in_batch EQUAL 1)
        list(APPEND result ${batch_source})
      else()
        orvel_write_batch(${batch_folder}/${target}_${index}.cpp "${content}")
        list(APPEND result ${batch_folder}/${target}_${index}.cpp)
        math(EXPR index "${index} + 1")
      endif()
      set(content "")
      set(in_batch 0)
    endif()
    if(source STREQUAL "<end>")
      break()
    endif()
    # Included by their path from the root (found below the module's own
    # include root), so a batch reads the same in every checkout and the
    # compiler cache serves one checkout's objects to another.
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    set(batch_source ${source})
    set(batch_dir "${dir}")
    math(EXPR in_batch "${in_batch} + 1")
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Rewritten only when its list changes, so a new configure compiles nothing again.
function(orvel_write_batch path content)
  set(text "// Generated by the build (orvel_batch_sources): compiled as one unit.\n${content}")
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

set(ORVEL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(ORVEL_BATCH_SIZE GREATER 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A batch includes its sources as the compiler includes headers, and a type
  # from an anonymous namespace (a test fixture) used by a class outside it (a
  # test case) is only worth a warning in a header.
  list(APPEND ORVEL_WARNINGS -Wno-subobject-linkage)
endif()

function(orvel_apply_common target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${ORVEL_WARNINGS} -fcheck-new -ffp-contract=off>)
endfunction()

# The engine's global operator new/delete: linked as object files into every
# executable so the linker can never drop them in favour of the C++ runtime's.
# Core comes in for the link only: an executable whose own links do not reach
# Core (a platform module's tests) does not see its headers.
function(orvel_executable target)
  orvel_apply_common(${target})
  orvel_program_headers(${target})
  if(TARGET CoreNewDelete)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:CoreNewDelete>)
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:Core>)
  endif()
endfunction()

# Test code is built for quick compiles and quick process start: no
# optimisation, line tables only, one shared precompiled header for the test
# framework and the standard library, and executables that are not position
# independent (a sanitized test process would otherwise spend much of its start
# relocating itself). Most of a test's code is its assertions, whose
# instrumented code compiles a third faster at -O0 than at -Og (the largest
# batch of the device's tests under both sanitizers: 53 s against 82 s), and
# -Og's own measure against -O1 was twice; what runs is the engine's libraries,
# which keep their build type's level (the sanitized suites' run times barely
# move: the core's and camera's small loops of test code are a few seconds
# slower, the game's, shell's and script layer's the same). The variable
# tracking passes work out where every local lives, for a debugger: line tables
# carry none of that, so they are off (GCC's passes; clang has no switch for them).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ORVEL_TEST_COMPILE_OPTIONS -O0 -g1 -fno-var-tracking -fno-var-tracking-assignments -fno-pie)
else()
  # Clang reuses a precompiled header only under the same overflow rule, and
  # most tests link the script runtime, whose users wrap: all test code does.
  set(ORVEL_TEST_COMPILE_OPTIONS -O0 -g1 -fno-pie -fwrapv)
endif()
# Under the sanitizers the undefined-behaviour checker guards every pointer
# access (alignment), every member call through a polymorphic pointer (vptr)
# and every arithmetic step and index of the assertions, which in test code is
# most lines: with it a test batch compiles in 67 s, without it in 41 s (the
# same device batch at -O0), and before it the alignment check alone was half a
# batch of the core's tests. Test code keeps AddressSanitizer, so a test that
# reads past what the engine handed it is still caught; the engine's libraries,
# where the data, its pointers, its arithmetic and its casts live, keep every
# check of both. A cold CI run on two cores spends most of its build on test
# code, so this is where its time is won.
if(ORVEL_SANITIZE)
  list(APPEND ORVEL_TEST_COMPILE_OPTIONS -fno-sanitize=undefined,float-cast-overflow)
endif()

function(orvel_test_support)
  # Every test executable's main: gtest's, but a run whose cases all skipped
  # themselves exits 77, which CTest shows as skipped.
  add_library(OrvelTestMain STATIC ${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp)
  target_link_libraries(OrvelTestMain PUBLIC GTest::gtest)
  orvel_apply_common(OrvelTestMain)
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
# thread_sources: its files whose suites are labelled "threads" as well;
# test_sources: all its test files.
function(orvel_test_executable exe labels thread_sources test_sources)
  set(environment "${ARGN}")
  orvel_executable(${exe})
  target_compile_options(${exe} PRIVATE ${ORVEL_TEST_COMPILE_OPTIONS})
  target_link_options(${exe} PRIVATE -no-pie)
  target_precompile_headers(${exe} REUSE_FROM OrvelTestPch)
  orvel_register_test_suites(${exe} "${labels}" "${thread_sources}" "${test_sources}" "${environment}")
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
  orvel_batch_sources(${M_NAME} srcs ${srcs})
  add_library(${M_NAME} STATIC ${srcs})
  target_link_libraries(${M_NAME} PUBLIC ${M_LIBS} Threads::Threads)
  orvel_apply_common(${M_NAME})
  orvel_module_headers(${M_NAME} "${M_LIBS}" "${M_PUBLIC_HEADERS}" "${M_FRIENDS}")

  file(GLOB stubs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Stubs/*.cpp)
  if(stubs)
    orvel_batch_sources(${M_NAME}Stubs stubs ${stubs})
    add_library(${M_NAME}Stubs STATIC ${stubs})
    target_link_libraries(${M_NAME}Stubs PUBLIC ${M_NAME})
    orvel_apply_common(${M_NAME}Stubs)
    orvel_stub_headers(${M_NAME})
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
        orvel_batch_sources(${exe} batched ${files})
        add_executable(${exe} ${batched})
        target_link_libraries(${exe} PRIVATE ${M_NAME} ${M_TEST_LIBS} GTest::gtest GTest::gmock OrvelTestMain)
        orvel_test_headers(${exe} ${M_NAME} "${M_TEST_LIBS}")
        orvel_test_executable(${exe} "${labels}" "${exe_thread_tests}" "${files}" ${M_TEST_ENVIRONMENT})
      endif()
    endforeach()
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Benchmarks/*.cpp)
  if(ORVEL_BUILD_BENCHMARKS AND benches)
    add_executable(${M_NAME}Benchmarks ${benches})
    # benchmark_main supplies main() unless a file of the module defines its own.
    target_link_libraries(${M_NAME}Benchmarks PRIVATE ${M_NAME} benchmark::benchmark benchmark::benchmark_main)
    orvel_test_headers(${M_NAME}Benchmarks ${M_NAME} "")
    orvel_executable(${M_NAME}Benchmarks)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/OrvelTestSuites.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/OrvelModuleHeaders.cmake)

# A fuzz entry point (LLVMFuzzerTestOneInput in SOURCE) over the libraries it
# exercises:
#
#   orvel_fuzz_target(NAME <name> SOURCE <file> CORPUS <folder> LIBS <lib>...
#                     LABEL <ctest label> [OWN_MAIN])
#
# Under clang with ORVEL_FUZZ it is the libFuzzer program <name>Fuzzer
# (compiled with ORVEL_LIBFUZZER defined), listed with its corpus in
# <build>/fuzz-targets.txt for tools/run-fuzz.sh. Otherwise, with tests, it is
# <name>FuzzCorpus, which CTest runs over the checked-in corpus (crashers
# kept there included) in every test run: through the shared corpus runner,
# or the source's own main with OWN_MAIN.
function(orvel_fuzz_target)
  cmake_parse_arguments(F "OWN_MAIN" "NAME;SOURCE;CORPUS;LABEL" "LIBS" ${ARGN})
  # Entry points built over test images use GoogleTest's header: found here
  # when the tests are off.
  if("GTest::gtest" IN_LIST F_LIBS AND NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  if(ORVEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(exe ${F_NAME}Fuzzer)
    add_executable(${exe} ${F_SOURCE})
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    target_compile_definitions(${exe} PRIVATE ORVEL_LIBFUZZER=1)
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    orvel_executable(${exe})
    set_property(GLOBAL APPEND PROPERTY ORVEL_FUZZ_TARGETS "${exe} $<TARGET_FILE:${exe}> ${F_CORPUS}")
  elseif(ORVEL_BUILD_TESTS)
    set(exe ${F_NAME}FuzzCorpus)
    set(sources ${F_SOURCE})
    if(NOT F_OWN_MAIN)
      list(APPEND sources ${PROJECT_SOURCE_DIR}/Runtime/Core/TestSupport/Fuzz/CorpusRunner.cpp)
    endif()
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    orvel_executable(${exe})
    add_test(NAME ${exe} COMMAND ${exe} ${F_CORPUS})
    set_tests_properties(${exe} PROPERTIES LABELS ${F_LABEL})
  endif()
endfunction()

# Writes <build>/fuzz-targets.txt: one line per libFuzzer program, its name,
# its file and its checked-in corpus (called once every module is added).
function(orvel_write_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY ORVEL_FUZZ_TARGETS)
  if(targets)
    list(JOIN targets "\n" content)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
  endif()
endfunction()
