# Run after a test executable is linked: lists its tests and writes the CTest
# entries, one per suite, one per case for isolated suites (see OrvelTestSuites.cmake).
#   cmake -D TEST_EXECUTABLE=... -D TEST_PREFIX=... -D TEST_LABELS=... \
#         -D WORKING_DIRECTORY=... -D SUITES_FILE=... -P OrvelListTestSuites.cmake

cmake_policy(VERSION 3.25)

execute_process(
  COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE ${SUITES_FILE})
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Brackets in names would be read as list syntax: gtest names never hold them,
# but the "# GetParam() = ..." comments may.
string(REPLACE "[" "" listing "${listing}")
string(REPLACE "]" "" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(content "")
set(suite "")
set(isolated FALSE)
set(count 0)
string(REPLACE ";" "\\;" labels_escaped "${TEST_LABELS}")
# TEST_ENVIRONMENT: VAR=value settings joined by "|".
set(environment_property "")
if(TEST_ENVIRONMENT)
  string(REPLACE "|" "\\;" environment_escaped "${TEST_ENVIRONMENT}")
  set(environment_property " ENVIRONMENT \"${environment_escaped}\"")
endif()

# THREAD_SOURCES: the test files (joined by "|") whose suites start threads or
# share state between threads; every entry of those suites is labelled "threads".
# A parameterized suite is listed as "Prefix/Suite", a typed one as "Suite/N".
set(thread_suites "")
if(THREAD_SOURCES)
  string(REPLACE "|" ";" thread_sources "${THREAD_SOURCES}")
  foreach(source IN LISTS thread_sources)
    file(STRINGS "${source}" declarations
         REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    foreach(declaration IN LISTS declarations)
      if(declaration MATCHES "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+)")
        list(APPEND thread_suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES thread_suites)
endif()

function(is_thread_suite listed_suite result)
  string(REPLACE "/" ";" parts "${listed_suite}")
  foreach(part IN LISTS parts)
    if(part IN_LIST thread_suites)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

macro(add_entry name filter entry_labels)
  string(APPEND content
    "add_test(\"${name}\" \"${TEST_EXECUTABLE}\" \"--gtest_filter=${filter}\")\n"
    "set_tests_properties(\"${name}\" PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" LABELS \"${entry_labels}\"${environment_property})\n")
  math(EXPR count "${count} + 1")
endmacro()

foreach(line IN LISTS lines)
  # Drop the "  # GetParam() = ..." and "  # TypeParam = ..." comments.
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^Running main")
    continue()
  endif()
  if(line MATCHES "^  ")
    string(STRIP "${line}" case_name)
    if(isolated)
      add_entry("${TEST_PREFIX}.${suite}.${case_name}" "${suite}.${case_name}" "${suite_labels}\\;isolated")
    endif()
  else()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    set(suite_labels "${labels_escaped}")
    is_thread_suite("${suite}" threaded)
    if(threaded)
      string(APPEND suite_labels "\\;threads")
    endif()
    if(suite MATCHES "(IsolatedTest|DeathTest)$")
      set(isolated TRUE)
    else()
      set(isolated FALSE)
      add_entry("${TEST_PREFIX}.${suite}" "${suite}.*" "${suite_labels}")
    endif()
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE ${SUITES_FILE} "${content}")
