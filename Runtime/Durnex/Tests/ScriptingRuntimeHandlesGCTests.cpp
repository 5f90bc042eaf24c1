// Collector handles and the reachability pass. The objects here must stay
// reachable across collections only through what is tested, so this file
// runs outside the sanitizer build.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Durnex/Tests/ScriptingRuntimeTestImage.h"

namespace ScriptingRuntimeTest
{
namespace
{
// Addresses kept out of sight of the conservative collector.
constexpr uintptr_t kHideMask = 0x5A5A5A5A5A5A5A5Aull;

uintptr_t Hide(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) ^ kHideMask;
}

ScriptingObjectPtr Reveal(uintptr_t hidden)
{
    return reinterpret_cast<ScriptingObjectPtr>(hidden ^ kHideMask);
}

// Made in a frame of its own so that no stack slot keeps the object.
__attribute__((noinline)) ScriptObjectHandle NewPinnedBuilt(int32_t value, uintptr_t& hidden)
{
    ScriptingObjectPtr object = NewScriptObject(GameClass("", "Built"));
    static_cast<Built*>(object)->value = value;
    hidden = Hide(object);
    return NewPinnedObjectHandle(object);
}

std::vector<ScriptingObjectPtr>& Reported()
{
    static std::vector<ScriptingObjectPtr> s_Reported;
    return s_Reported;
}

void Report(ScriptingObjectPtr* objects, int32_t count, void*)
{
    Reported().insert(Reported().end(), objects, objects + count);
}

int g_Stops = 0;
int g_Restarts = 0;
void OnStop()
{
    ++g_Stops;
}
void OnRestart()
{
    ++g_Restarts;
}
} // namespace

TEST_F(RuntimeInterfaceTest, APinnedHandleKeepsItsObjectInPlaceUntilFreed)
{
    uintptr_t hidden[8];
    ScriptObjectHandle handles[8];
    for (int32_t i = 0; i < 8; ++i)
        handles[i] = NewPinnedBuilt(100 + i, hidden[i]);
    for (int round = 0; round < 3; ++round)
    {
        // Garbage to give the collector work.
        for (int i = 0; i < 2000; ++i)
            NewScriptObject(GameClass("", "Built"));
        CollectScriptGarbage();
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_NE(handles[i], 0u);
        ScriptingObjectPtr target = ObjectHandleTarget(handles[i]);
        ASSERT_EQ(target, Reveal(hidden[i])) << i;
        EXPECT_EQ(static_cast<Built*>(target)->value, 100 + i);
        EXPECT_EQ(ScriptObjectClass(target), GameClass("", "Built"));
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        FreeObjectHandle(handles[i]);
        EXPECT_EQ(ObjectHandleTarget(handles[i]), nullptr) << i;
    }
    // Null gives handle 0, handle 0 gives null, freeing 0 does nothing.
    EXPECT_EQ(NewPinnedObjectHandle(nullptr), 0u);
    EXPECT_EQ(ObjectHandleTarget(0), nullptr);
    FreeObjectHandle(0);
}

TEST_F(RuntimeInterfaceTest, ReachabilityReportsObjectsOfTheFilterClassFromARoot)
{
    ScriptingObjectPtr holder = NewScriptObject(GameClass("", "Holder"));
    ScriptObjectHandle pin = NewPinnedObjectHandle(holder);
    ScriptingStringPtr label = NewScriptString("reachable");
    static_cast<Holder*>(holder)->label = label;

    ScriptReachabilityPass* pass = BeginScriptReachability(Durnex::ClassOf<System::String>(), 4, &Report, nullptr, &OnStop, &OnRestart);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(g_Stops, 1);
    ScriptReachabilityFromRoot(pass, holder);
    // Null roots and passes are ignored.
    ScriptReachabilityFromRoot(pass, nullptr);
    ScriptReachabilityFromRoot(nullptr, holder);
    ScriptReachabilityFromStatics(nullptr);
    EndScriptReachability(pass);
    EndScriptReachability(nullptr);
    EXPECT_EQ(g_Restarts, 1);

    bool found = false;
    for (ScriptingObjectPtr object : Reported())
    {
        EXPECT_EQ(ScriptObjectClass(object), Durnex::ClassOf<System::String>());
        found = found || object == reinterpret_cast<ScriptingObjectPtr>(label);
    }
    EXPECT_TRUE(found);
    FreeObjectHandle(pin);
}
} // namespace ScriptingRuntimeTest
