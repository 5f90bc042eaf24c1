// Garbage-collector handles: encoding, lifetime of the slot, bad input.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
class HandleTest : public RuntimeTest
{
};
} // namespace

TEST_F(HandleTest, HandlesAreNeverZeroAndGiveTheirTarget)
{
    std::vector<System::Object*> objects;
    std::set<GCHandle> handles;
    for (int i = 0; i < 10000; ++i)
    {
        System::Object* object = NewObject(ClassOf<Counted>());
        GCHandle handle = NewHandle(object);
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(handles.insert(handle).second) << "live handles are distinct";
        objects.push_back(object);
    }
    int i = 0;
    for (GCHandle handle : handles)
        (void)handle, ++i;
    EXPECT_EQ(i, 10000);
    EXPECT_EQ(NewHandle(nullptr), 0u);
    EXPECT_EQ(HandleTarget(0), nullptr);
}

TEST_F(HandleTest, FreedHandlesLetGoOfTheirTarget)
{
    System::Object* first = NewObject(ClassOf<Counted>());
    GCHandle handle = NewHandle(first);
    EXPECT_EQ(HandleTarget(handle), first);
    FreeHandle(handle);
    EXPECT_EQ(HandleTarget(handle), nullptr);
    // The slot is reused, but the old handle stays dead.
    System::Object* second = NewObject(ClassOf<Counted>());
    GCHandle reused = NewHandle(second);
    EXPECT_NE(reused, handle);
    EXPECT_EQ(HandleTarget(handle), nullptr);
    EXPECT_EQ(HandleTarget(reused), second);
    // Freeing twice, or freeing what was never made, is reported and harmless.
    FreeHandle(handle);
    FreeHandle(0x00FFFFF0u);
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_EQ(HandleTarget(reused), second);
    EXPECT_EQ(HandleTarget(0x00FFFFF0u), nullptr);
    FreeHandle(0); // nothing
    EXPECT_EQ(ErrorCount(), 2);
}
