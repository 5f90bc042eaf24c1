# Checks how OrvelListTestSuites.cmake labels suites "threads": every suite
# declared in a file named by THREAD_TESTS (plain, fixture, parameterized and
# typed, isolated ones per case) and no other.
#   cmake -D WORK_DIR=<scratch folder> -P ThreadLabelTests.cmake
cmake_policy(VERSION 3.25)
set(list_script ${CMAKE_CURRENT_LIST_DIR}/../OrvelListTestSuites.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(WRITE ${WORK_DIR}/ThreadedTests.cpp [=[
TEST(Plain, Runs) {}
TEST_F( Fixture , Runs) {}
  TEST_P(Parameterized, Runs) {}
TYPED_TEST(Typed, Runs) {}
TEST(OneCaseIsolatedTest, Runs) {}
// TEST(Commented, Runs) is not a declaration
]=])
file(WRITE ${WORK_DIR}/OtherTests.cpp [=[
TEST(Quiet, Runs) {}
]=])
# A stand-in executable that lists what gtest would list for both files.
file(WRITE ${WORK_DIR}/fake-tests [=[#!/bin/sh
cat <<'LIST'
Plain.
  Runs
Fixture.
  Runs
Values/Parameterized.
  Runs/0  # GetParam() = 1
Typed/0.  # TypeParam = int
  Runs
OneCaseIsolatedTest.
  Runs
Quiet.
  Runs
PlainButNotThreaded.
  Runs
LIST
]=])
file(CHMOD ${WORK_DIR}/fake-tests PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
  COMMAND ${CMAKE_COMMAND}
    -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
    -D TEST_ENVIRONMENT= -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake
    -D "THREAD_SOURCES=${WORK_DIR}/ThreadedTests.cpp"
    -P ${list_script}
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing failed: ${errors}")
endif()
file(READ ${WORK_DIR}/suites.cmake suites)

set(failures "")
function(expect_labels entry labels)
  string(REGEX MATCH "set_tests_properties\\(\"${entry}\" [^\n]* LABELS \"([^\"]*)\"" found "${suites}")
  if(NOT found)
    string(APPEND failures "no entry ${entry}\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL "${labels}")
    string(APPEND failures "${entry}: labels '${CMAKE_MATCH_1}', expected '${labels}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_labels("Fake\\.Plain" "Module\\;threads")
expect_labels("Fake\\.Fixture" "Module\\;threads")
expect_labels("Fake\\.Values/Parameterized" "Module\\;threads")
expect_labels("Fake\\.Typed/0" "Module\\;threads")
expect_labels("Fake\\.OneCaseIsolatedTest\\.Runs" "Module\\;threads\\;isolated")
expect_labels("Fake\\.Quiet" "Module")
expect_labels("Fake\\.PlainButNotThreaded" "Module")

# Per executable: the one entry holding threaded suites is labelled "threads";
# the isolated case keeps its own entry and labels.
execute_process(
  COMMAND ${CMAKE_COMMAND}
    -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
    -D TEST_ENVIRONMENT= -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake
    -D ENTRY_PER=executable -D "THREAD_SOURCES=${WORK_DIR}/ThreadedTests.cpp"
    -P ${list_script}
  RESULT_VARIABLE result)
file(READ ${WORK_DIR}/suites.cmake suites)
expect_labels("Fake" "Module\\;threads")
expect_labels("Fake\\.OneCaseIsolatedTest\\.Runs" "Module\\;threads\\;isolated")
if(suites MATCHES "\"Fake\\.Plain\"")
  string(APPEND failures "per executable, a suite still has an entry of its own\n")
endif()

# Without thread sources nothing is labelled.
execute_process(
  COMMAND ${CMAKE_COMMAND}
    -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
    -D TEST_ENVIRONMENT= -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake
    -P ${list_script}
  RESULT_VARIABLE result)
file(READ ${WORK_DIR}/suites.cmake suites)
if(suites MATCHES "threads")
  string(APPEND failures "labelled threads without thread sources\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "thread labels: as expected")
