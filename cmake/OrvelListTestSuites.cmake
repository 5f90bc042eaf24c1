# Run after a test executable is linked: lists its tests and writes the CTest
# entries (see OrvelTestSuites.cmake). ENTRY_PER=executable: one entry runs every
# suite of the executable in one process; ENTRY_PER=suite (the default): one
# entry per suite. Either way isolated suites and the cases that may skip
# themselves get one entry per case.
#   cmake -D TEST_EXECUTABLE=... -D TEST_PREFIX=... -D TEST_LABELS=... \
#         [-D ENTRY_PER=executable|suite] [-D THREAD_SOURCES=...] [-D SKIP_SOURCES=...] \
#         -D WORKING_DIRECTORY=... -D SUITES_FILE=... -P OrvelListTestSuites.cmake

cmake_policy(VERSION 3.25)

if(NOT ENTRY_PER)
  set(ENTRY_PER suite)
endif()
if(NOT ENTRY_PER MATCHES "^(executable|suite)$")
  message(FATAL_ERROR "ENTRY_PER must be executable or suite, not '${ENTRY_PER}'")
endif()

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

# SKIP_SOURCES: the test files (joined by "|") that hold a skip (GTEST_SKIP or
# a macro named SKIP_...). A case that may skip itself gets an entry of its
# own, so CTest shows it as skipped (the test main exits 77 when every case it
# ran skipped) rather than folding it into a passing suite. A skip inside a
# test body marks that case; one inside a class (a fixture's SetUp) marks every
# case of the suite of that name; one elsewhere, every case of the file.
set(skip_suites "")
set(skip_cases "")
if(SKIP_SOURCES)
  string(REPLACE "|" ";" skip_sources "${SKIP_SOURCES}")
  foreach(source IN LISTS skip_sources)
    file(STRINGS "${source}" skip_lines
         REGEX "^[ \t]*((TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(|(class|struct)[ \t]+[A-Za-z0-9_]+)|(GTEST_SKIP|SKIP_[A-Z_]+)[ \t]*\\(")
    set(owner_suite "")
    set(owner_case "")
    set(file_suites "")
    set(file_wide FALSE)
    foreach(skip_line IN LISTS skip_lines)
      if(skip_line MATCHES "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)")
        set(owner_suite "${CMAKE_MATCH_1}")
        set(owner_case "${CMAKE_MATCH_2}")
        list(APPEND file_suites "${owner_suite}")
      elseif(skip_line MATCHES "^(class|struct)[ \t]+([A-Za-z0-9_]+)")
        # A fixture, at namespace scope (a class inside a test body is not one).
        set(owner_suite "${CMAKE_MATCH_2}")
        set(owner_case "")
      endif()
      # A skip may share its line with the declaration of a one-line case.
      if(skip_line MATCHES "(GTEST_SKIP|SKIP_[A-Z_]+)[ \t]*\\(" AND NOT skip_line MATCHES "#[ \t]*define")
        if(owner_case)
          list(APPEND skip_cases "${owner_suite}.${owner_case}")
        elseif(owner_suite)
          list(APPEND skip_suites "${owner_suite}")
        else()
          set(file_wide TRUE)
        endif()
      endif()
    endforeach()
    if(file_wide)
      list(APPEND skip_suites ${file_suites})
    endif()
  endforeach()
endif()

# Whether a listed suite ("Suite", "Prefix/Suite" or "Suite/N") is one of names.
function(suite_in listed_suite names result)
  string(REPLACE "/" ";" parts "${listed_suite}")
  foreach(part IN LISTS parts)
    if(part IN_LIST ${names})
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# The case names of skip_cases marked for a listed suite (a parameterized
# case is listed as "Case/N").
function(marked_case listed_suite case_name result)
  string(REGEX REPLACE "/.*$" "" case_stem "${case_name}")
  string(REPLACE "/" ";" parts "${listed_suite}")
  foreach(part IN LISTS parts)
    if("${part}.${case_stem}" IN_LIST skip_cases)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()


macro(add_entry name filter entry_labels)
  string(APPEND content
    "add_test(\"${name}\" \"${TEST_EXECUTABLE}\" \"--gtest_filter=${filter}\")\n"
    "set_tests_properties(\"${name}\" PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" LABELS \"${entry_labels}\" SKIP_RETURN_CODE 77${environment_property})\n")
  math(EXPR count "${count} + 1")
endmacro()

# The suite entry of the suite just listed, less its cases that have their own;
# per executable, the suite joins the executable's entry instead, and what has
# entries of its own is left out of that.
set(whole_suites 0)
set(whole_excluded "")
set(whole_labels "${labels_escaped}")
macro(flush_suite_entry)
  if(ENTRY_PER STREQUAL "executable")
    if(suite_entry_pending)
      math(EXPR whole_suites "${whole_suites} + 1")
      list(APPEND whole_excluded ${own_entry_cases})
      if(threaded AND NOT whole_labels MATCHES "threads")
        string(APPEND whole_labels "\\;threads")
      endif()
    elseif(NOT suite STREQUAL "")
      list(APPEND whole_excluded "${suite}.*")
    endif()
  elseif(suite_entry_pending)
    set(filter "${suite}.*")
    if(own_entry_cases)
      list(JOIN own_entry_cases ":" excluded)
      string(APPEND filter "-${excluded}")
    endif()
    add_entry("${TEST_PREFIX}.${suite}" "${filter}" "${suite_labels}")
  endif()
  set(suite_entry_pending FALSE)
  set(own_entry_cases "")
endmacro()

set(suite_entry_pending FALSE)
set(own_entry_cases "")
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
    elseif(may_skip)
      add_entry("${TEST_PREFIX}.${suite}.${case_name}" "${suite}.${case_name}" "${suite_labels}")
    else()
      marked_case("${suite}" "${case_name}" own_entry)
      if(own_entry)
        add_entry("${TEST_PREFIX}.${suite}.${case_name}" "${suite}.${case_name}" "${suite_labels}")
        list(APPEND own_entry_cases "${suite}.${case_name}")
      endif()
    endif()
  else()
    flush_suite_entry()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    set(suite_labels "${labels_escaped}")
    suite_in("${suite}" thread_suites threaded)
    if(threaded)
      string(APPEND suite_labels "\\;threads")
    endif()
    suite_in("${suite}" skip_suites may_skip)
    set(isolated FALSE)
    if(suite MATCHES "(IsolatedTest|DeathTest)$")
      set(isolated TRUE)
    elseif(NOT may_skip)
      set(suite_entry_pending TRUE)
    endif()
  endif()
endforeach()
flush_suite_entry()

# A shared process shows the state one case leaves behind for a later one,
# which a process per suite would hide; it also starts each executable once.
if(whole_suites GREATER 0)
  set(filter "*")
  if(whole_excluded)
    list(JOIN whole_excluded ":" excluded)
    set(filter "-${excluded}")
  endif()
  add_entry("${TEST_PREFIX}" "${filter}" "${whole_labels}")
endif()

if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE ${SUITES_FILE} "${content}")
