// The pointer record's reset and copies, and the kit's callback lists.
#include <gtest/gtest.h>
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Input/PointerInfo.h"

namespace PointerInfoTests
{
namespace
{
// Gives each field set here a value that Reset would change or a copy would carry over, so a
// skipped or wrongly copied field shows up. The pointers are made-up addresses that the tests only
// compare.
POINTER_INFO Filled()
{
    POINTER_INFO p;
    p.pointerType = kPointerTouch;
    p.camera = reinterpret_cast<OrvelEngine::Camera*>(0x10);
    p.slot = 3;
    p.id = 9;
    p.eventKind = InputEvent::Drag;
    p.hit.m_Distance = 4.0F;
    p.hit.m_Collider = reinterpret_cast<OrvelEngine::Collider*>(0x20);
    p.isDown = true;
    p.pointerPos = {1, 2, 0};
    p.pressPos = {3, 4, 0};
    p.delta = {5, 6, 7};
    // Reset leaves this flag true, so it has to start as false for the check to prove anything.
    p.tapCandidate = false;
    p.ray = OrvelEngine::Ray::Make({1, 1, 1}, {0, 0, 1});
    p.lastRay = OrvelEngine::Ray::Make({2, 2, 2}, {0, 1, 0});
    p.rayLength = 50.0F;
    p.target = reinterpret_cast<IUIObject*>(0x30);
    p.hitLayers = 6;
    p.passedUp = true;
    p.pressTime = 1.5F;
    return p;
}

TEST(PointerInfoTest, ResetStartsAPressAndKeepsTheSlotConfigurationAndTarget)
{
    POINTER_INFO p = Filled();
    p.Reset(42);
    EXPECT_EQ(p.id, 42);
    EXPECT_EQ(p.eventKind, InputEvent::None);
    EXPECT_FALSE(p.isDown);
    EXPECT_TRUE(p.tapCandidate);
    EXPECT_EQ(p.pointerPos.x, 0.0F);
    EXPECT_EQ(p.delta.z, 0.0F);
    EXPECT_EQ(p.ray.m_Origin.x, 0.0F);
    EXPECT_EQ(p.hit.m_Collider.Get(), nullptr);
    EXPECT_EQ(p.pressTime, 0.0F);
    // The slot's configuration, the target and passedUp stay.
    EXPECT_EQ(p.pointerType, kPointerTouch);
    EXPECT_EQ(p.slot, 3);
    EXPECT_EQ(p.rayLength, 50.0F);
    EXPECT_EQ(p.hitLayers, 6);
    EXPECT_EQ(p.target, reinterpret_cast<IUIObject*>(0x30));
    EXPECT_TRUE(p.passedUp);
}

TEST(PointerInfoTest, CopyKeepsPassedUpAndCopyStateClearsTheHit)
{
    POINTER_INFO destination;
    // The opposite of Filled's true, so a Copy that took passedUp along would be noticed.
    destination.passedUp = false;
    destination.Copy(Filled());
    EXPECT_FALSE(destination.passedUp);
    EXPECT_EQ(destination.target, reinterpret_cast<IUIObject*>(0x30));
    EXPECT_EQ(destination.hit.m_Distance, 4.0F);

    POINTER_INFO mirror;
    mirror.slot = 1;
    // Three outcomes can be told apart later: 8 would mean the old hit was kept, 4 that Filled's
    // was copied, and 0 that it was cleared.
    mirror.hit.m_Distance = 8.0F;
    mirror.CopyState(Filled());
    EXPECT_EQ(mirror.eventKind, InputEvent::Drag);
    EXPECT_EQ(mirror.id, 9);
    EXPECT_EQ(mirror.pressPos.y, 4.0F);
    EXPECT_EQ(mirror.delta.z, 7.0F);
    EXPECT_EQ(mirror.pressTime, 1.5F);
    EXPECT_EQ(mirror.hit.m_Distance, 0.0F); // never another camera's hit
    EXPECT_EQ(mirror.slot, 1);
    // CopyState leaves the rays out: Filled's ray starts at x = 1, while the mirror's stays at 0.
    EXPECT_EQ(mirror.ray.m_Origin.x, 0.0F);
}

TEST(KitCallbackListTest, CallbacksShareOneRecordInTheOrderOfAdding)
{
    KitCallbackList<POINTER_INFO&> list;
    std::vector<int> order;
    // Logs the kind it receives before changing it, so the log shows what each callback was given.
    auto first = [](void* o, POINTER_INFO& p) {
        static_cast<std::vector<int>*>(o)->push_back(static_cast<int>(p.eventKind));
        p.eventKind = InputEvent::Tap;
    };
    auto second = [](void* o, POINTER_INFO& p) { static_cast<std::vector<int>*>(o)->push_back(static_cast<int>(p.eventKind)); };
    list.Add({&order, first});
    list.Add({&order, second});
    POINTER_INFO record;
    record.eventKind = InputEvent::Press;
    list.Invoke(record);
    EXPECT_EQ(order, (std::vector<int>{1, 3})); // the second saw the first's change
    // An entry is matched by object and function together: the second entry has the same object
    // and stays. The record still holds Tap from the first walk, so the second callback now logs
    // 3.
    list.Remove({&order, first});
    order.clear();
    list.Invoke(record);
    EXPECT_EQ(order, (std::vector<int>{3}));
    // Set replaces the whole list. Had the second callback stayed, two kinds would be logged.
    list.Set({&order, first});
    order.clear();
    list.Invoke(record);
    EXPECT_EQ(order.size(), 1u);
}

// A callback that adds itself each time it runs: every walk calls only the
// entries there were when it began.
struct SelfAddingCallback
{
    KitCallbackList<POINTER_INFO&>* list = nullptr;
    int calls = 0;
    static void Run(void* self, POINTER_INFO&)
    {
        auto* me = static_cast<SelfAddingCallback*>(self);
        if (++me->calls > 100)
            return; // keeps a failing walk finite
        // Adds an identical pair again. The list keeps duplicates as entries of their own, which
        // the counts below rely on.
        me->list->Add({me, &SelfAddingCallback::Run});
    }
};

TEST(KitCallbackListTest, EntriesAddedDuringAWalkWaitForTheNextWalk)
{
    KitCallbackList<POINTER_INFO&> list;
    SelfAddingCallback adder;
    adder.list = &list;
    list.Add({&adder, &SelfAddingCallback::Run});
    POINTER_INFO record;
    list.Invoke(record);
    EXPECT_EQ(adder.calls, 1);
    list.Invoke(record); // two entries now, each adding one more
    // The first walk made 1 call and left two entries; the second made 2 more, so 1 + 2 = 3.
    EXPECT_EQ(adder.calls, 3);

    // A list replaced during a walk: neither the old entries nor the new one
    // run in that walk.
    struct Replacer
    {
        KitCallbackList<POINTER_INFO&>* list;
        SelfAddingCallback* adder;
        static void Run(void* self, POINTER_INFO&)
        {
            auto* me = static_cast<Replacer*>(self);
            me->list->Set({me->adder, &SelfAddingCallback::Run});
        }
    } replacer{&list, &adder};
    // Drops the entries gathered so far, so the next walk begins with the replacer followed by the
    // adder.
    list.Set({&replacer, &Replacer::Run});
    list.Add({&adder, &SelfAddingCallback::Run});
    adder.calls = 0;
    list.Invoke(record);
    EXPECT_EQ(adder.calls, 0);
    // Only the adder put in by the replacer is left now, so it runs once.
    list.Invoke(record);
    EXPECT_EQ(adder.calls, 1);
}
} // namespace
} // namespace PointerInfoTests
