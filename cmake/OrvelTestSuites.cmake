# CTest runs each test executable whole, every suite in one process: a case that
# leaves state behind for a later one fails there, and the executable starts
# once rather than once per suite (under the sanitizers that start is a large
# part of a suite's time). ThreadSanitizer builds keep one entry per suite, so
# tools/run-tsan.sh runs only the suites labelled "threads"; ORVEL_TEST_ENTRIES
# chooses either way. Suites that must have a fresh process for every case
# (clocks and caches that count from their first call, death tests) are named
# so: a suite name ending in "IsolatedTest" or "DeathTest" is run one case per
# process and labelled "isolated".
#
# The suites are read from the built executable (--gtest_list_tests) after each
# link, into a file CTest includes; an executable that was not built shows up as
# a failing entry rather than as silently missing tests.

set(ORVEL_LIST_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvelListTestSuites.cmake)
if(ORVEL_SANITIZE_THREAD)
  set(orvel_default_test_entries suite)
else()
  set(orvel_default_test_entries executable)
endif()
set(ORVEL_TEST_ENTRIES ${orvel_default_test_entries} CACHE STRING
    "CTest entries per test executable (executable: one, running it whole) or per suite (suite)")
set_property(CACHE ORVEL_TEST_ENTRIES PROPERTY STRINGS executable suite)

# The suites written in thread_sources get the label "threads" too; they are
# read from the files at each link, so a suite added there is labelled at once.
# test_sources: all its test files, read for the cases that may skip themselves
# (each gets an entry of its own, see OrvelListTestSuites.cmake).
# Further arguments: VAR=value settings for every entry's environment.
function(orvel_register_test_suites exe labels thread_sources test_sources)
  list(JOIN ARGN "|" environment)
  list(JOIN thread_sources "|" thread_sources)
  list(JOIN test_sources "|" test_sources)
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake")
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${exe}>"
      -D "TEST_PREFIX=${exe}"
      -D "TEST_LABELS=${labels}"
      -D "ENTRY_PER=${ORVEL_TEST_ENTRIES}"
      -D "TEST_ENVIRONMENT=${environment}"
      -D "THREAD_SOURCES=${thread_sources}"
      -D "SKIP_SOURCES=${test_sources}"
      -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
      -D "SUITES_FILE=${suites_file}"
      -P ${ORVEL_LIST_TEST_SUITES_SCRIPT}
    BYPRODUCTS ${suites_file}
    VERBATIM)
  file(WRITE ${include_file}
"if(EXISTS \"${suites_file}\")
  include(\"${suites_file}\")
else()
  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
