// The module registry: which modules the player has, in which order, and
// that they register once whichever start-up step reaches them first.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Misc/Tests/ExpectedClassTable.h"

using namespace classlist_test;

namespace
{
std::set<std::string> RegisteredClassNames()
{
    std::set<std::string> names;
    for (ClassID id = 0; id < kClassIdCount; ++id)
    {
        if (const ClassRecord* record = FindClassRecord(id))
            names.insert(record->name);
    }
    return names;
}

std::set<std::string> ModuleClassNames()
{
    std::set<std::string> names;
    for (const ExpectedModule& module : ExpectedModules())
        names.insert(module.classNames.begin(), module.classNames.end());
    return names;
}

bool LoggedClassIdClash(const TestSupport::LogCapture& log)
{
    for (const TestSupport::LoggedEntry& entry : log.Entries())
    {
        if (entry.message.find("is already registered. ClassID's have to be unique") != std::string::npos)
            return true;
    }
    return false;
}

void NoClasses() {}

int s_StepRuns[3];
void CountingStep0() { ++s_StepRuns[0]; }
void CountingStep1() { ++s_StepRuns[1]; }
void StepAddingAnotherModule()
{
    ++s_StepRuns[2];
    if (s_StepRuns[2] == 1)
        ModuleRegistry::AddModule(&CountingStep1, nullptr);
}

// The engine from the start of a test to its end: the engine's shutdown
// empties the module table and the internal calls the test filled.
class ModuleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        s_StepRuns[0] = s_StepRuns[1] = s_StepRuns[2] = 0;
    }
    void TearDown() override
    {
        ShutdownEngine();
    }
};

TEST_F(ModuleRegistryTest, SevenModulesHandOverSeventyThreeClassesBesideEightyFourCoreOnes)
{
    RuntimeInitialize();
    // A module added beforehand keeps the registry from adding the seven, so
    // the player's list hands over its core classes alone.
    ModuleRegistry::AddModule(&NoClasses, nullptr);
    RegisterPlayerClasses();
    CallAllClassRegistrations();

    std::set<std::string> core;
    for (const ExpectedClass& entry : ExpectedClasses())
    {
        if (ModuleClassNames().count(entry.name) == 0)
            core.insert(entry.name);
    }
    EXPECT_EQ(ModuleClassNames().size(), 73u);
    EXPECT_EQ(core.size(), 85u); // with Object, which the registry enters as a base
    EXPECT_EQ(RegisteredClassNames(), core);

    // Then each of the seven, in order, adds exactly its own classes.
    RegisterAllModules();
    ASSERT_EQ(ModuleRegistry::GetModuleCount(), 8);
    std::set<std::string> before = RegisteredClassNames();
    for (size_t i = 0; i < ExpectedModules().size(); ++i)
    {
        const ExpectedModule& module = ExpectedModules()[i];
        const ModuleEntry* entry = ModuleRegistry::GetModule(static_cast<int>(i) + 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->internalCallRegistration != nullptr, module.hasInternalCalls) << module.what;
        entry->classRegistration();
        CallAllClassRegistrations();

        std::set<std::string> after = RegisteredClassNames();
        std::set<std::string> added;
        for (const std::string& name : after)
        {
            if (before.count(name) == 0)
                added.insert(name);
        }
        EXPECT_EQ(added, std::set<std::string>(module.classNames.begin(), module.classNames.end())) << module.what;
        before = after;
    }
    EXPECT_EQ(before.size(), 158u);
}

enum StartOrder
{
    kInternalCallsFirst,
    kClassesFirst,
};

class ModuleStartOrderTest : public ::testing::TestWithParam<StartOrder>
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override
    {
        ShutdownEngine();
    }
};

TEST_P(ModuleStartOrderTest, RegistersTheSevenModulesOnce)
{
    RuntimeInitialize();
    TestSupport::LogCapture log;
    if (GetParam() == kInternalCallsFirst)
    {
        ModuleRegistry::RunInternalCallRegistrations();
        EXPECT_EQ(ModuleRegistry::GetModuleCount(), 7);
        RegisterPlayerClasses();
    }
    else
    {
        RegisterPlayerClasses();
        EXPECT_EQ(ModuleRegistry::GetModuleCount(), 7);
        ModuleRegistry::RunInternalCallRegistrations();
    }
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 7);
    EXPECT_FALSE(LoggedClassIdClash(log)) << "a module's classes were handed over twice";

    CallAllClassRegistrations();
    EXPECT_EQ(RegisteredClassNames().size(), 158u);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ModuleStartOrderTest, ::testing::Values(kInternalCallsFirst, kClassesFirst));

TEST_F(ModuleRegistryTest, RunningTheClassStepsAgainAddsNoModules)
{
    // The class steps are meant to run once; a second run is reported by the
    // class callbacks as a clash, which shows the table is not re-filled.
    RuntimeInitialize();
    TestSupport::LogCapture log;
    ModuleRegistry::RunClassRegistrations();
    EXPECT_FALSE(LoggedClassIdClash(log));
    ModuleRegistry::RunClassRegistrations();
    EXPECT_TRUE(LoggedClassIdClash(log));
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 7);
}

TEST_F(ModuleRegistryTest, AStepThatAddsAModuleRunsItInTheSamePass)
{
    ModuleRegistry::AddModule(&StepAddingAnotherModule, &CountingStep0);
    ModuleRegistry::RunClassRegistrations();
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 2);
    EXPECT_EQ(s_StepRuns[2], 1);
    EXPECT_EQ(s_StepRuns[1], 1);
    EXPECT_EQ(s_StepRuns[0], 0);

    // The added module has no internal-call step: it is skipped.
    ModuleRegistry::RunInternalCallRegistrations();
    EXPECT_EQ(s_StepRuns[0], 1);
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 2);
}

TEST_F(ModuleRegistryTest, AnEleventhModuleIsRefusedWithAnError)
{
    TestSupport::LogCapture log;
    for (int i = 0; i < ModuleRegistry::kMaxModules; ++i)
        ModuleRegistry::AddModule(&CountingStep0, nullptr);
    EXPECT_TRUE(log.Entries().empty());

    ModuleRegistry::AddModule(&CountingStep1, nullptr);
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), ModuleRegistry::kMaxModules);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The module registry is full: a module beyond the tenth is not added");

    ModuleRegistry::RunClassRegistrations();
    EXPECT_EQ(s_StepRuns[0], ModuleRegistry::kMaxModules);
    EXPECT_EQ(s_StepRuns[1], 0);
    EXPECT_EQ(ModuleRegistry::GetModule(ModuleRegistry::kMaxModules), nullptr);
    EXPECT_EQ(ModuleRegistry::GetModule(-1), nullptr);
}
} // namespace

TEST_F(ModuleRegistryTest, TheInternalCallStepRegistersThePlayersOwnScriptCalls)
{
    // Time, input and the authorization request are the player's, not a
    // module's: they must be resolvable once the step has run.
    const char* const playerCalls[] = {
        "OrvelEngine.Time::get_time()",
        "OrvelEngine.Input::GetAxis(string)",
        "OrvelEngine.Application::ReplyToUserAuthorizationRequest(bool,bool)",
    };
    for (const char* call : playerCalls)
        EXPECT_EQ(ResolveInternalCallEntry(call), nullptr) << call;
    ModuleRegistry::RunInternalCallRegistrations();
    for (const char* call : playerCalls)
        EXPECT_NE(ResolveInternalCallEntry(call), nullptr) << call;
}
