// Registration of native script-call bodies and resolution by lookup name.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace
{
int First()
{
    return 1;
}
int Second()
{
    return 2;
}
const void* Address(int (*function)())
{
    return reinterpret_cast<const void*>(function);
}

std::vector<std::string>& RegistrationHookLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}
void NoClasses() {}
void HookA()
{
    RegistrationHookLog().push_back("A");
}
void HookB()
{
    RegistrationHookLog().push_back("B");
}

// The registrations go into the engine's tables; the engine's shutdown
// empties them (the internal calls and the module list) for the next test.
class InternalCallRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override
    {
        RegistrationHookLog().clear();
        ShutdownEngine();
    }
};
} // namespace

TEST_F(InternalCallRegistrationTest, LookupNamesResolveThroughTheRegisteredName)
{
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_position", &First);
    RegisterInternalCall("OrvelEngine.Object::Destroy", &Second);
    const struct
    {
        const char* lookup;
        const void* expected;
    } cases[] = {
        {"OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)", Address(First)},
        {"OrvelEngine.Object::Destroy(OrvelEngine.Object)", Address(Second)},
        {"OrvelEngine.Object::Destroy(OrvelEngine.Object,System.Single)", Address(Second)},
        {"OrvelEngine.Object::Destroy", Address(Second)},
        {"OrvelEngine.Object::DestroyImmediate(OrvelEngine.Object,System.Boolean)", nullptr},
        {"OrvelEngine.Object::Destroy_", nullptr},
        {"OrvelEngine.Object", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveInternalCallEntry(c.lookup), c.expected) << (c.lookup != nullptr ? c.lookup : "null");
}

TEST_F(InternalCallRegistrationTest, ASecondRegistrationOfANameReplacesTheFirst)
{
    RegisterInternalCall("OrvelEngine.Time::get_time", &First);
    RegisterInternalCall("OrvelEngine.Time::get_time", &Second);
    EXPECT_EQ(ResolveInternalCallEntry("OrvelEngine.Time::get_time()"), Address(Second));
}

TEST_F(InternalCallRegistrationTest, EngineBindingsAreManifestCallsInManifestOrder)
{
    int32_t previous = -1;
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
    {
        ASSERT_NE(binding.name, nullptr);
        EXPECT_NE(binding.function.function, nullptr) << binding.name;
        EXPECT_NE(binding.function.signature, nullptr) << binding.name;
        const int32_t index = FindInternalCallManifestIndex(binding.name);
        EXPECT_GE(index, 0) << "not a manifest call: " << binding.name;
        EXPECT_GT(index, previous) << "out of manifest order: " << binding.name;
        previous = index;
    }
    EXPECT_LE(EngineInternalCallBindings().size(), size_t(kInternalCallManifestSize));
}

TEST_F(InternalCallRegistrationTest, RegistersExactlyTheBuiltCallsAndNoStandIns)
{
    // The engine's own list only: the player and the modules add theirs
    // through the module step, and their tests check those.
    RegisterEngineInternalCalls();
    std::vector<const void*> bound(kInternalCallManifestSize, nullptr);
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
        bound[FindInternalCallManifestIndex(binding.name)] = binding.function.function;
    const auto names = InternalCallManifestNames();
    for (size_t i = 0; i < names.size(); ++i)
    {
        // A call without a built body stays unregistered, so its wrapper
        // reports it missing rather than running an empty body.
        EXPECT_EQ(ResolveInternalCallEntry((std::string(names[i]) + "()").c_str()), bound[i]) << names[i];
    }
}

TEST_F(InternalCallRegistrationTest, RegisteringAllRunsThePlayersInstalledSteps)
{
    // The bridge knows no player: it reaches the player's calls and modules
    // only through the steps the player installed with the registry. The
    // player's own calls bind before the modules' hooks.
    ModuleRegistry::InstallPlayerSteps(
        [] {
            RegistrationHookLog().push_back("modules added");
            ModuleRegistry::AddModule(NoClasses, HookA);
            ModuleRegistry::AddModule(NoClasses, HookB);
        },
        [] { RegistrationHookLog().push_back("player calls"); });
    ASSERT_EQ(ModuleRegistry::GetModuleCount(), 0);
    RegisterAllInternalCalls();
    EXPECT_EQ(RegistrationHookLog(), (std::vector<std::string>{"player calls", "modules added", "A", "B"}));
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 2);
}

TEST_F(InternalCallRegistrationTest, WithoutAPlayerOnlyTheEngineCallsAndAddedModulesRegister)
{
    ModuleRegistry::AddModule(NoClasses, HookA);
    RegisterAllInternalCalls();
    EXPECT_EQ(RegistrationHookLog(), std::vector<std::string>{"A"});
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 1);
    EXPECT_NE(ResolveInternalCallEntry("OrvelEngine.Coroutine::ReleaseCoroutine()"), nullptr);
}

TEST_F(InternalCallRegistrationTest, RegisteringAllRunsEveryModuleHookOnceInListOrder)
{
    ModuleRegistry::AddModule(NoClasses, HookA);
    ModuleRegistry::AddModule(NoClasses, nullptr);
    ModuleRegistry::AddModule(NoClasses, HookB);
    RegisterAllInternalCalls();
    EXPECT_EQ(RegistrationHookLog(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ModuleRegistry::GetModuleCount(), 3);
}
