// The engine's error tiers: a guard refuses a call at an API boundary with a
// logged error and a safe value; an assertion reports a broken invariant to
// the replaceable handler, whose default logs and aborts.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// One log call as the preprocess hook sees it, reduced to the values the tests compare.
struct ErrorTierEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceId;
};

// A function-local static is built on first use and shared by the hook and all tests, so entries
// stay until SetUp clears them.
std::vector<ErrorTierEntry>& ErrorTierLog()
{
    static std::vector<ErrorTierEntry> entries;
    return entries;
}

// The hook receives several strings by writable reference; it changes none of them and just copies
// what it needs.
void ErrorTierRecord(const std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode,
                     int instanceId)
{
    ErrorTierLog().push_back({message, file, line, mode, instanceId});
}

// Reports through guardLine where its guard stands. The stored value is the number of the very
// next line, so nothing, not even a comment, may come between that assignment and the guard.
int ErrorTierPositiveOrMinusOne(int value, int* guardLine)
{
    *guardLine = __LINE__ + 1;
    ORVEL_GUARD(value > 0, "value must be positive, got " + std::to_string(value), -1);
    return value;
}

// Rises when a call gets past the guard, which shows whether the function returned early.
int s_ErrorTierVoidCalls = 0;
void ErrorTierVoidGuard(const char* name, int instanceId)
{
    // A void function has no fallback value to give, so the last argument is the object's id for
    // the log entry.
    ORVEL_GUARD_OBJECT(name != nullptr, "no name given", instanceId);
    ++s_ErrorTierVoidCalls;
}

class ErrorTierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing comes before the hook is installed, so a test sees its own entries alone.
        ErrorTierLog().clear();
        SetLogPreprocessHook(&ErrorTierRecord);
    }
    void TearDown() override { SetLogPreprocessHook(nullptr); }
};

struct ErrorTierFailure
{
    std::string condition;
    std::string message;
    std::string file;
    int line;
};

// SetUp does not empty this list; tests that install the recording handler clear it first.
std::vector<ErrorTierFailure>& ErrorTierFailures()
{
    static std::vector<ErrorTierFailure> failures;
    return failures;
}

void ErrorTierRecordFailure(const char* condition, const char* message, const char* file, int line)
{
    ErrorTierFailures().push_back({condition, message, file, line});
}
} // namespace

TEST_F(ErrorTierTest, AGuardPassesGoodInputAndRefusesBadWithItsFileLineAndSafeValue)
{
    int guardLine = 0;
    EXPECT_EQ(ErrorTierPositiveOrMinusOne(7, &guardLine), 7);
    EXPECT_TRUE(ErrorTierLog().empty());

    EXPECT_EQ(ErrorTierPositiveOrMinusOne(-3, &guardLine), -1);
    ASSERT_EQ(ErrorTierLog().size(), 1u);
    EXPECT_EQ(ErrorTierLog()[0].message, "value must be positive, got -3");
    EXPECT_EQ(ErrorTierLog()[0].file, __FILE__);
    EXPECT_EQ(ErrorTierLog()[0].line, guardLine);
    EXPECT_EQ(ErrorTierLog()[0].mode, kLogModeError);
}

TEST_F(ErrorTierTest, AGuardOfAVoidCallReturnsAndNamesTheObject)
{
    s_ErrorTierVoidCalls = 0;
    ErrorTierVoidGuard("named", 42);
    ErrorTierVoidGuard(nullptr, 42);
    EXPECT_EQ(s_ErrorTierVoidCalls, 1);
    ASSERT_EQ(ErrorTierLog().size(), 1u);
    EXPECT_EQ(ErrorTierLog()[0].message, "no name given");
    EXPECT_EQ(ErrorTierLog()[0].instanceId, 42);
}

TEST_F(ErrorTierTest, AssertionsAreCheckedInTestBuildsAndReachTheInstalledHandler)
{
    EXPECT_TRUE(kAssertionsEnabled) << "test builds check invariants";
    ErrorTierFailures().clear();
    AssertionHandler previous = SetAssertionHandler(&ErrorTierRecordFailure);
    // Holds as long as tests that replace the handler put the old one back.
    EXPECT_EQ(previous, &DefaultAssertionHandler);

    int evaluations = 0;
    // The condition has a side effect on purpose: evaluating it twice would make the counter 2 and
    // fail the next check.
    ORVEL_ASSERT(++evaluations == 1, "evaluated once");
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(ErrorTierFailures().empty());

    // Names the line right below, so the assertion must stay directly under it.
    const int line = __LINE__ + 1;
    ORVEL_ASSERT(evaluations == 2, "the count is off");
    ASSERT_EQ(ErrorTierFailures().size(), 1u);
    EXPECT_EQ(ErrorTierFailures()[0].condition, "evaluations == 2");
    EXPECT_EQ(ErrorTierFailures()[0].message, "the count is off");
    EXPECT_EQ(ErrorTierFailures()[0].file, __FILE__);
    EXPECT_EQ(ErrorTierFailures()[0].line, line);
    // A handler that returns lets the code carry on: nothing is logged by the tier itself.
    EXPECT_TRUE(ErrorTierLog().empty());

    EXPECT_EQ(SetAssertionHandler(previous), &ErrorTierRecordFailure);
    // Returns the default handler because the line above has just put it back.
    EXPECT_EQ(SetAssertionHandler(nullptr), &DefaultAssertionHandler);
}

TEST_F(ErrorTierTest, AnIndexPastTheEndOfADynamicArrayIsABrokenInvariant)
{
    ErrorTierFailures().clear();
    AssertionHandler previous = SetAssertionHandler(&ErrorTierRecordFailure);
    DynamicArray<int> values;
    // The recording handler returns, so the access to index 1 still goes ahead. Reserving four
    // slots keeps it inside allocated storage.
    values.Reserve(4);
    values.PushBack(7);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values.Back(), 7);
    EXPECT_TRUE(ErrorTierFailures().empty());
    // Inside the storage, past the one element: the handler hears of it.
    (void)values[1];
    ASSERT_EQ(ErrorTierFailures().size(), 1u);
    EXPECT_EQ(ErrorTierFailures()[0].message, "DynamicArray index past the end");
    SetAssertionHandler(previous);
}

TEST(ErrorTierDeathTest, TheDefaultAssertionHandlerLogsTheConditionAndAborts)
{
    SetAssertionHandler(nullptr);
    const int broken = 3;
    // The statement runs in a child process, so the abort does not end the test program. The
    // pattern is matched against the child's error output, where 3 < 2 fails and both condition
    // and message must appear.
    EXPECT_DEATH(ORVEL_ASSERT(broken < 2, "limit passed"), "Assertion failed: broken < 2: limit passed");
}
