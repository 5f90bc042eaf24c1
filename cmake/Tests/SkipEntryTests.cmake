# Checks how OrvelListTestSuites.cmake gives the cases that may skip themselves
# entries of their own, and that the test main's exit codes reach CTest as
# passed, skipped and failed.
#   cmake -D WORK_DIR=<scratch folder> -D SKIP_CHECK_EXECUTABLE=<TestMainChecks>
#         -P SkipEntryTests.cmake
cmake_policy(VERSION 3.25)
set(list_script ${CMAKE_CURRENT_LIST_DIR}/../OrvelListTestSuites.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# A skip in a case's body marks that case; in a fixture (a class at namespace
# scope), every case of that suite; outside both, every case of the file.
file(WRITE ${WORK_DIR}/BodyTests.cpp [=[
TEST(Mixed, Runs) {}
TEST(Mixed, MaySkip)
{
    struct Local { int x; };
    if (true)
        GTEST_SKIP() << "no driver";
}
TEST_P(Param, MaySkip) { SKIP_UNDER_THREAD_SANITIZER("heap"); }
TEST_P(Param, Runs) {}
]=])
file(WRITE ${WORK_DIR}/FixtureTests.cpp [=[
class SkippingFixture : public ::testing::Test
{
    void SetUp() override { GTEST_SKIP() << "no context"; }
};
TEST_F(SkippingFixture, One) {}
TEST_F(SkippingFixture, Two) {}
TEST(Untouched, Runs) {}
]=])
file(WRITE ${WORK_DIR}/HelperTests.cpp [=[
#define SKIP_UNLESS(x) GTEST_SKIP()
void NeedsTool() { if (true) GTEST_SKIP() << "no tool"; }
TEST(HelperA, Runs) { NeedsTool(); }
TEST(HelperB, Runs) {}
]=])
file(WRITE ${WORK_DIR}/fake-tests [=[#!/bin/sh
cat <<'LIST'
Mixed.
  Runs
  MaySkip
Values/Param.
  MaySkip/0  # GetParam() = 1
  Runs/0  # GetParam() = 1
SkippingFixture.
  One
  Two
Untouched.
  Runs
HelperA.
  Runs
HelperB.
  Runs
LIST
]=])
file(CHMOD ${WORK_DIR}/fake-tests PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
  COMMAND ${CMAKE_COMMAND}
    -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
    -D TEST_ENVIRONMENT= -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake
    -D "SKIP_SOURCES=${WORK_DIR}/BodyTests.cpp|${WORK_DIR}/FixtureTests.cpp|${WORK_DIR}/HelperTests.cpp"
    -P ${list_script}
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing failed: ${errors}")
endif()
file(READ ${WORK_DIR}/suites.cmake suites)

set(failures "")
# entry: the CTest name; filter: its --gtest_filter, or "" for no such entry.
function(expect_entry entry filter)
  string(REPLACE "." "\\." entry_pattern "${entry}")
  string(REGEX MATCH "add_test\\(\"${entry_pattern}\" \"[^\"]*\" \"--gtest_filter=([^\"]*)\"\\)" found "${suites}")
  if(filter STREQUAL "")
    if(found)
      string(APPEND failures "unexpected entry ${entry}\n")
    endif()
  elseif(NOT found)
    string(APPEND failures "no entry ${entry}\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL "${filter}")
    string(APPEND failures "${entry}: filter '${CMAKE_MATCH_1}', expected '${filter}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_entry("Fake.Mixed" "Mixed.*-Mixed.MaySkip")
expect_entry("Fake.Mixed.MaySkip" "Mixed.MaySkip")
expect_entry("Fake.Mixed.Runs" "")
expect_entry("Fake.Values/Param" "Values/Param.*-Values/Param.MaySkip/0")
expect_entry("Fake.Values/Param.MaySkip/0" "Values/Param.MaySkip/0")
expect_entry("Fake.SkippingFixture" "")
expect_entry("Fake.SkippingFixture.One" "SkippingFixture.One")
expect_entry("Fake.SkippingFixture.Two" "SkippingFixture.Two")
expect_entry("Fake.Untouched" "Untouched.*")
expect_entry("Fake.HelperA.Runs" "HelperA.Runs")
expect_entry("Fake.HelperB.Runs" "HelperB.Runs")
expect_entry("Fake.HelperB" "")
if(NOT suites MATCHES "SKIP_RETURN_CODE 77")
  string(APPEND failures "the entries do not take exit code 77 as skipped\n")
endif()

# Per executable: one entry runs the rest whole, leaving out exactly what has
# entries of its own; the cases that may skip keep theirs.
function(list_entries entry_per sources)
  execute_process(
    COMMAND ${CMAKE_COMMAND}
      -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
      -D TEST_ENVIRONMENT= -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake
      -D ENTRY_PER=${entry_per} -D "SKIP_SOURCES=${sources}"
      -P ${list_script}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    set(failures "${failures}listing per ${entry_per} failed: ${errors}\n" PARENT_SCOPE)
  endif()
  file(READ ${WORK_DIR}/suites.cmake listed)
  set(suites "${listed}" PARENT_SCOPE)
endfunction()
list_entries(executable "${WORK_DIR}/BodyTests.cpp|${WORK_DIR}/FixtureTests.cpp|${WORK_DIR}/HelperTests.cpp")
expect_entry("Fake" "-Mixed.MaySkip:Values/Param.MaySkip/0:SkippingFixture.*:HelperA.*:HelperB.*")
expect_entry("Fake.Mixed.MaySkip" "Mixed.MaySkip")
expect_entry("Fake.Values/Param.MaySkip/0" "Values/Param.MaySkip/0")
expect_entry("Fake.SkippingFixture.Two" "SkippingFixture.Two")
expect_entry("Fake.HelperB.Runs" "HelperB.Runs")
expect_entry("Fake.Mixed" "")
expect_entry("Fake.Untouched" "")
# Nothing to skip: the executable's entry runs everything.
list_entries(executable "")
expect_entry("Fake" "*")
expect_entry("Fake.Mixed.MaySkip" "")
# A mode that does not exist is an error, not a silent default.
execute_process(
  COMMAND ${CMAKE_COMMAND}
    -D TEST_EXECUTABLE=${WORK_DIR}/fake-tests -D TEST_PREFIX=Fake -D TEST_LABELS=Module
    -D WORKING_DIRECTORY=${WORK_DIR} -D SUITES_FILE=${WORK_DIR}/suites.cmake -D ENTRY_PER=case
    -P ${list_script}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  string(APPEND failures "ENTRY_PER=case was accepted\n")
endif()

# The test main: 77 when every case it ran skipped, 0 when one passed and
# none failed, failure otherwise.
foreach(check IN ITEMS "Skips=77" "Passes=0" "Skips:TestMainCheck.Passes=0" "Fails=1"
                      "Skips:TestMainCheck.Fails=1")
  string(REGEX MATCH "^(.*)=([0-9]+)$" parsed "${check}")
  set(filter "TestMainCheck.${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  execute_process(COMMAND ${SKIP_CHECK_EXECUTABLE} --gtest_filter=${filter}
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(NOT code EQUAL expected)
    string(APPEND failures "test main with ${filter}: exit ${code}, expected ${expected}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "skip entries: as expected")
