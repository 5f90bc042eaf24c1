// Starting the script runtime for the launch sequence.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptRuntimeStartCounter.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace
{
// SetUp brings up the engine but stops short of the script runtime, because the start itself is
// under test: each test calls StartScriptRuntime with its own folders and arguments. TearDown
// shuts the engine down, so the next test again begins with no runtime started.
class ScriptRuntimeStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RecordMainThread();
        // The process ID in the name keeps test processes that run at the same time out of each
        // other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("durnex-managed-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        // Freed while the engine that allocated it still runs.
        std::filesystem::path().swap(m_Folder);
        // In the restart test this is the second shutdown, and it pairs with the second
        // RuntimeInitialize made in the test's body.
        ShutdownEngine();
    }

    std::filesystem::path m_Folder;
};

TEST_F(ScriptRuntimeStartupTest, StartsTheRootDomainWithTheLaunchSettings)
{
    // Settings left by anything earlier are replaced.
    Durnex::SetUnhandledExceptionPolicy(1);
    // The two folders differ so that swapped arguments would be noticed. Neither subfolder is
    // created on disk, and the start must succeed all the same.
    const std::string managed = (m_Folder / "Data" / "Managed").string();
    const std::string data = (m_Folder / "Other").string();
    const char* const arguments[] = {""};
    ASSERT_FALSE(IsScriptingRuntimeStarted());

    EXPECT_TRUE(StartScriptRuntime(managed.c_str(), data.c_str(), 1, arguments));

    EXPECT_TRUE(IsScriptingRuntimeStarted());
    ASSERT_NE(Durnex::GetDomain(), nullptr);
    EXPECT_STREQ(Durnex::DomainName(Durnex::GetDomain()), "Durnex Root Domain");
    // The policy was set to 1 above, so a 0 here can only come from the start writing its own
    // setting.
    EXPECT_EQ(Durnex::UnhandledExceptionPolicy(), 0);
    // One empty string still counts as an argument: the count is 1 and the entry reads as "",
    // which differs from an empty command line with count 0.
    ASSERT_EQ(Durnex::CommandLineArgumentCount(), 1);
    EXPECT_STREQ(Durnex::CommandLineArgument(0), "");
    EXPECT_EQ(std::string(Durnex::ConfigDirectory()), managed);
    EXPECT_EQ(std::string(Durnex::DataDirectory()), data);
    EXPECT_NE(ScriptRuntimeCorlib(), nullptr);
}

// Caches keyed by the runtime start read the counter in place: it is one
// counter, the start count's, and a start moves it on.
TEST_F(ScriptRuntimeStartupTest, TheStartCounterIsTheStartCountReadInPlace)
{
    // The reference is taken once, before the start, and read again after it. A cache may hold on
    // to it in the same way and see a new start without another call.
    const std::atomic<uint32_t>& counter = ScriptRuntimeStartCounter();
    EXPECT_EQ(&counter, &ScriptRuntimeStartCounter());
    const uint32_t before = counter.load(std::memory_order_relaxed);
    EXPECT_EQ(before, ScriptRuntimeStartCount());
    const std::string managed = (m_Folder / "Data" / "Managed").string();
    const char* const arguments[] = {""};
    ASSERT_TRUE(StartScriptRuntime(managed.c_str(), managed.c_str(), 1, arguments));
    // Only a change is required, not a step of a certain size, since a cache needs no more than to
    // see that its stored value is out of date.
    EXPECT_NE(counter.load(std::memory_order_relaxed), before);
    EXPECT_EQ(counter.load(std::memory_order_relaxed), ScriptRuntimeStartCount());
}

int g_ModuleCallSteps = 0;
// Starts as true so that the EXPECT_FALSE in the test fails if the module step never runs.
bool g_RuntimeStartedAtModuleStep = true;

// The body does nothing; the function exists for its address, which the lookups below must return.
void TestModuleNative() {}

void TestModuleInternalCalls()
{
    ++g_ModuleCallSteps;
    g_RuntimeStartedAtModuleStep = IsScriptingRuntimeStarted();
    AddScriptInternalCall("OrvelEngine.TestModule::Native", &TestModuleNative);
}

TEST_F(ScriptRuntimeStartupTest, RegistersTheInternalCallsBeforeTheRuntimeStarts)
{
    // The callback must be in the registry before the start, because the start is what runs it.
    // The step count of 1 then shows that it ran once.
    ModuleRegistry::AddModule(nullptr, &TestModuleInternalCalls);
    const char* const arguments[] = {""};
    ASSERT_TRUE(StartScriptRuntime(m_Folder.c_str(), m_Folder.c_str(), 1, arguments));

    EXPECT_EQ(g_ModuleCallSteps, 1);
    EXPECT_FALSE(g_RuntimeStartedAtModuleStep);
    EXPECT_EQ(FindScriptInternalCall("OrvelEngine.TestModule::Native").function, reinterpret_cast<const void*>(&TestModuleNative));
    // The binding was added without a parameter list, and a lookup that carries one still finds
    // it.
    EXPECT_EQ(FindScriptInternalCall("OrvelEngine.TestModule::Native(int)").function, reinterpret_cast<const void*>(&TestModuleNative));
    // The engine's own bindings, as far as they are built.
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
        EXPECT_EQ(ResolveScriptInternalCall(binding.name, binding.function.signature), binding.function.function) << binding.name;
}

TEST_F(ScriptRuntimeStartupTest, TheConfigurationFolderIsNeverASourceOfCode)
{
    // A file in the runtime's folders that is named like an assembly stays a
    // file: assemblies are compiled-in images, selected by name only.
    std::ofstream(m_Folder / "Planted.dll") << "not an image";
    const char* const arguments[] = {""};
    ASSERT_TRUE(StartScriptRuntime(m_Folder.c_str(), m_Folder.c_str(), 1, arguments));

    // The planted file is asked for by bare name and by full path, and then looked for among the
    // open images, so neither request may have opened it on the way.
    EXPECT_EQ(OpenScriptImage("Planted.dll"), nullptr);
    EXPECT_EQ(OpenScriptImage((m_Folder / "Planted.dll").c_str()), nullptr);
    EXPECT_EQ(Durnex::FindOpenImage("Planted.dll"), nullptr);
}

TEST_F(ScriptRuntimeStartupTest, AnEmptyCommandLineAndNullFoldersAreAccepted)
{
    // With a count of 0 there is no argument to read, which is why the argument array may be null
    // as well.
    EXPECT_TRUE(StartScriptRuntime(nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(IsScriptingRuntimeStarted());
    EXPECT_EQ(Durnex::CommandLineArgumentCount(), 0);
}

// Two registrations of one image, as two runs of the engine may declare it.
class FirstRunClass : public System::Object
{
};
// Two separate C++ types share the script name "Thing", so the class found by that name tells
// which run's registration is in force.
class SecondRunClass : public System::Object
{
};
void RegisterFirstRun(Durnex::Image* image)
{
    Durnex::ClassBuilder<FirstRunClass>(image, "", "Thing").Build();
}
void RegisterSecondRun(Durnex::Image* image)
{
    Durnex::ClassBuilder<SecondRunClass>(image, "", "Thing").Build();
}

TEST_F(ScriptRuntimeStartupTest, AfterTheEnginesShutdownTheRuntimeStartsAgainFromNothing)
{
    const char* const arguments[] = {"first"};
    ASSERT_TRUE(StartScriptRuntime(m_Folder.c_str(), m_Folder.c_str(), 1, arguments));
    Durnex::DeclareImage("Runs.dll", &RegisterFirstRun);
    ASSERT_NE(OpenScriptImage("Runs.dll"), nullptr);
    ASSERT_NE(Durnex::ClassOf<FirstRunClass>(), nullptr);
    ASSERT_NE(Durnex::ClassOf<System::String>(), nullptr);
    // The test never frees this handle. It is left for the shutdown, whose clearing of handles is
    // checked through it below.
    const Durnex::GCHandle kept = Durnex::NewHandle(Durnex::NewObject(Durnex::ClassOf<FirstRunClass>()));
    ASSERT_NE(Durnex::HandleTarget(kept), nullptr);

    // Shutting down inside the test lets the state between two runs be examined; everything the
    // first run set up must be gone by the next line.
    ShutdownEngine();
    EXPECT_FALSE(IsScriptingRuntimeStarted());
    EXPECT_EQ(Durnex::FindOpenImage("Runs.dll"), nullptr);
    EXPECT_EQ(Durnex::ClassOf<FirstRunClass>(), nullptr) << "the C++ type is no longer bound";
    EXPECT_EQ(Durnex::ClassOf<System::String>(), nullptr) << "nor are the core library's types";
    EXPECT_EQ(Durnex::HandleTarget(kept), nullptr) << "every handle was freed";
    EXPECT_EQ(Durnex::CommandLineArgumentCount(), 0);
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
        EXPECT_EQ(FindScriptInternalCall(binding.name).function, nullptr) << binding.name;

    // The next run declares the image anew, quietly, and gets its own classes.
    RuntimeInitialize();
    // Capture begins before the second start, so a complaint from the start or from declaring
    // "Runs.dll" again is caught. As a local it is gone before TearDown shuts the engine down.
    TestSupport::LogCapture log;
    ASSERT_TRUE(StartScriptRuntime(m_Folder.c_str(), m_Folder.c_str(), 1, arguments));
    Durnex::DeclareImage("Runs.dll", &RegisterSecondRun);
    Durnex::Image* image = OpenScriptImage("Runs.dll");
    ASSERT_NE(image, nullptr);
    // The name leads to the second run's type, and the first type stays unbound although it was
    // once registered under the same name.
    EXPECT_EQ(Durnex::FindClass(image, "", "Thing"), Durnex::ClassOf<SecondRunClass>());
    EXPECT_EQ(Durnex::ClassOf<FirstRunClass>(), nullptr);
    EXPECT_NE(Durnex::ClassOf<System::String>(), nullptr);
    EXPECT_EQ(Durnex::CommandLineArgumentCount(), 1);
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
        EXPECT_EQ(ResolveScriptInternalCall(binding.name, binding.function.signature), binding.function.function) << binding.name;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
}
} // namespace
