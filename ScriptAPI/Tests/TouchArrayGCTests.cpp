// Touch arrays under the real collector: arrays Input.allTouches handed out
// and still held (by a collector handle, or only by this frame) keep their
// records through the collections a stream of dropped touch arrays runs, the
// dropped ones coming from the very blocks the collector sweeps again.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace TouchArrayGCTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Takes touch arrays from Input.allTouches over eight frames and holds two per frame, one through
// a collector handle and one through a Ref on the stack, with a byte copy of the records kept
// beside them. Thousands of dropped arrays and a forced collection follow in each frame. The held
// arrays are compared with their copies once more after the last frame, so damage done by any
// collection in between shows up there.
class TouchArrayCollectorTest : public SceneTest::Fixture
{
};

TEST_F(TouchArrayCollectorTest, HeldTouchArraysKeepTheirFramesRecordsThroughManyCollections)
{
    constexpr int kFrames = 8;
    constexpr int kFingers = 10;
    constexpr int kDroppedPerFrame = 3000;
    TouchInjector touches;
    touches.Start(320, 480);
    std::vector<int> fingers;
    for (int f = 0; f < kFingers; ++f)
        fingers.push_back(touches.Down(static_cast<float>(f), 1.0F));
    touches.EndFrame();
    Script([&] {
        using Records = std::vector<unsigned char>;
        // Copies the records out byte by byte, so the expected values do not depend on the array's
        // own block surviving.
        auto bytesOf = [](Durnex::Array<E::TouchInfo>* array) {
            const auto* begin = reinterpret_cast<const unsigned char*>(array->Data());
            return Records(begin, begin + sizeof(E::TouchInfo) * static_cast<size_t>(array->Length()));
        };
        Ref<Durnex::Array<E::TouchInfo>> onStack[kFrames];
        std::vector<Durnex::GCHandle> handles;
        std::vector<Records> expected;
        const int64_t collectionsBefore = Durnex::CollectionCount();
        // Finger 3 in frame 2 goes to (23, 4). No two frames share a finger position, so records
        // left over from another frame cannot pass for the right ones.
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // Every frame moves each finger somewhere of its own.
            for (int f = 0; f < kFingers; ++f)
                touches.Move(fingers[static_cast<size_t>(f)], 10.0F * static_cast<float>(frame) + static_cast<float>(f),
                             2.0F + static_cast<float>(frame));
            touches.EndFrame();
            onStack[frame] = E::Input::get_allTouches();
            Ref<Durnex::Array<E::TouchInfo>> held = E::Input::get_allTouches();
            handles.push_back(Durnex::NewHandle(held.Get()));
            // A failed assertion returns from this lambda only, so the injector is still stopped
            // at the end of the test.
            ASSERT_EQ(held->Length(), kFingers);
            expected.push_back(bytesOf(held.Get()));
            ASSERT_EQ(bytesOf(onStack[frame].Get()), expected.back());
            // With the local reference gone, the handle is what has to keep this array through the
            // collections.
            held = nullptr;
            for (int i = 0; i < kDroppedPerFrame; ++i)
            {
                Ref<Durnex::Array<E::TouchInfo>> dropped = E::Input::get_allTouches();
                ASSERT_EQ(dropped->Length(), kFingers);
            }
            Durnex::CollectGarbage();
        }
        // The explicit call in each frame accounts for eight; collections started by allocation
        // may add more.
        EXPECT_GE(Durnex::CollectionCount() - collectionsBefore, kFrames);
        std::vector<const void*> addresses;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            auto* held = static_cast<Durnex::Array<E::TouchInfo>*>(Durnex::HandleTarget(handles[static_cast<size_t>(frame)]));
            ASSERT_NE(held, nullptr);
            ASSERT_EQ(held->Length(), kFingers);
            EXPECT_EQ(bytesOf(held), expected[static_cast<size_t>(frame)]) << "the array held by a handle";
            ASSERT_EQ(onStack[frame]->Length(), kFingers);
            EXPECT_EQ(bytesOf(onStack[frame].Get()), expected[static_cast<size_t>(frame)]) << "the array held by this frame";
            addresses.push_back(held);
            addresses.push_back(onStack[frame].Get());
            Durnex::FreeHandle(handles[static_cast<size_t>(frame)]);
        }
        // Sorting puts equal addresses side by side, so one pass over neighbours finds any block
        // shared by two of the sixteen held arrays.
        std::sort(addresses.begin(), addresses.end());
        EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end()) << "one block handed out twice";
    });
    touches.Stop();
}
} // namespace TouchArrayGCTests
