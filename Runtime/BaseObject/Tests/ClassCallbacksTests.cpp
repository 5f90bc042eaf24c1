// Class start-up steps: installing them, the duplicate report and the walks.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace BaseObjectTest::ClassCallbacksTests
{
using TestSupport::LogCapture;

namespace
{
// The steps are plain functions without a context argument, so they write to one static list. It
// outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The id is a template argument, so the steps of two entries are distinct functions and the
// recorded text tells which entry ran: Init<12> leaves "init 12".
template<int Id>
void Registration() { Calls().push_back("register " + std::to_string(Id)); }
template<int Id>
void Init() { Calls().push_back("init " + std::to_string(Id)); }
template<int Id>
void PostInit() { Calls().push_back("postinit " + std::to_string(Id)); }
template<int Id>
void Cleanup() { Calls().push_back("cleanup " + std::to_string(Id)); }

void SecondRegistration() { Calls().push_back("second"); }

// A registration step that hands over a further class while the walk runs,
// both above and below its own id.
void RegistrationAddingOthers()
{
    Calls().push_back("register 5");
    // Both additions happen while entry 5 is running, so the table changes under the walk: 200
    // lies ahead of it and 2 behind it.
    AddClassCallbacks(200, &Registration<200>, nullptr, nullptr, nullptr);
    AddClassCallbacks(2, &Registration<2>, nullptr, nullptr, nullptr);
}

class ClassCallbacksTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        Calls().clear();
    }
};
} // namespace

TEST_F(ClassCallbacksTest, StepsRunInAscendingClassIdAndNullStepsAreSkipped)
{
    // Installed as 30, 4, 12, so the ascending order expected below cannot come from the order of
    // installation.
    AddClassCallbacks(30, &Registration<30>, &Init<30>, nullptr, &Cleanup<30>);
    AddClassCallbacks(4, &Registration<4>, nullptr, &PostInit<4>, nullptr);
    AddClassCallbacks(12, &Registration<12>, &Init<12>, &PostInit<12>, &Cleanup<12>);
    CallAllClassRegistrations();
    CallAllClassInits();
    CallAllClassPostInits();
    CallAllClassCleanups();
    // Entry 4 has no init or cleanup step and entry 30 no post-init step, so those three walks
    // list two entries where the registration walk lists three.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"register 4", "register 12", "register 30", "init 12", "init 30",
                                                  "postinit 4", "postinit 12", "cleanup 12", "cleanup 30"}));
}

TEST_F(ClassCallbacksTest, ADuplicateIsReportedAndTheSecondSetKept)
{
    LogCapture log;
    AddClassCallbacks(7, &Registration<7>, &Init<7>, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    // The second set has no init step. If the two sets were merged step by step, "init 7" would
    // still turn up in the init walk.
    AddClassCallbacks(7, &SecondRegistration, nullptr, nullptr, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 7 is already registered. ClassID's have to be unique");
    EXPECT_EQ(log.Entries()[0].mode, 0x8011);
    CallAllClassRegistrations();
    CallAllClassInits();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"second"})) << "the whole first set is replaced";
}

TEST_F(ClassCallbacksTest, AnEntryWithOnlyALaterStepStillCountsAsTaken)
{
    LogCapture log;
    // Just the last of the four steps is set, so a check for a taken id that looked at the
    // registration step alone would miss this entry.
    AddClassCallbacks(9, nullptr, nullptr, nullptr, &Cleanup<9>);
    AddClassCallbacks(9, &Registration<9>, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.CountContaining("ClassID: 9 is already registered"), 1u);
    // Entries that only filled the gap up to a higher id are not taken.
    AddClassCallbacks(3, &Registration<3>, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ClassCallbacksTest, AStepMayAddEntriesWhileTheWalkRuns)
{
    AddClassCallbacks(5, &RegistrationAddingOthers, nullptr, nullptr, nullptr);
    CallAllClassRegistrations();
    // The entry above is reached in the same walk; the one below was passed already.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"register 5", "register 200"}));
    Calls().clear();
    // The step of 5 runs again here and installs 200 and 2 once more with the same functions. By
    // then 2 has run and 200 is still ahead, so the order comes out as 2, 5, 200.
    CallAllClassRegistrations();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"register 2", "register 5", "register 200"}));
}

TEST_F(ClassCallbacksTest, CleanupsForgetEveryEntry)
{
    LogCapture log;
    AddClassCallbacks(6, &Registration<6>, nullptr, nullptr, &Cleanup<6>);
    CallAllClassCleanups();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cleanup 6"}));
    Calls().clear();
    CallAllClassRegistrations();
    EXPECT_TRUE(Calls().empty());
    // The same id may be handed over again without a report.
    AddClassCallbacks(6, &Registration<6>, nullptr, nullptr, nullptr);
    // The capture has been open since id 6 was first installed, so a duplicate report for the
    // second installation would be counted here.
    EXPECT_EQ(log.Count(), 0u);
    CallAllClassRegistrations();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"register 6"}));
}

TEST_F(ClassCallbacksTest, IdsOutsideTheMatrixAreRefused)
{
    LogCapture log;
    // The template id is a marker here: if -1 were accepted, the walk below would record "register
    // 1".
    AddClassCallbacks(-1, &Registration<1>, nullptr, nullptr, nullptr);
    // 236 is the first id past the range, since 235 still lies inside it.
    AddClassCallbacks(236, &Registration<236>, nullptr, nullptr, nullptr);
    AddClassCallbacks(INT32_MAX, &Registration<1>, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.CountContaining("outside 0-235"), 3u);
    CallAllClassRegistrations();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ClassCallbacksTest, WalksWithNothingInstalledDoNothing)
{
    CallAllClassRegistrations();
    CallAllClassInits();
    CallAllClassPostInits();
    CallAllClassCleanups();
    EXPECT_TRUE(Calls().empty());
    // No registration step ran, so even id 0 does not count as derived from itself.
    EXPECT_FALSE(IsClassDerivedFrom(0, 0));
}
} // namespace BaseObjectTest::ClassCallbacksTests
