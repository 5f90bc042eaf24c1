// Hit records in script arrays under the real collector: the collider of a
// record is a reference the collector follows, so an array that is still
// held keeps its colliders alive, and dropped ones let theirs go.
#include <algorithm>
#include "ScriptAPI/Tests/MouseEventScriptFixture.h"

namespace RaycastHitGCTests
{
using namespace MouseTest;

namespace
{
constexpr int kDropped = 40;
constexpr int kHeld = 5;

class RaycastHitCollectorTest : public Fixture
{
};

__attribute__((noinline)) void ScrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

// One array of two records per collider; the collider sits only in the
// second record. The last few arrays are kept by collector handles.
__attribute__((noinline)) std::vector<Durnex::GCHandle> FillArrays()
{
    std::vector<Durnex::GCHandle> held;
    for (int i = 0; i < kDropped + kHeld; ++i)
    {
        Ref<Durnex::Array<E::RaycastHit>> hits = Durnex::Array<E::RaycastHit>::New(2);
        Ref<CountedCollider> collider = Durnex::New<CountedCollider>();
        collider->number = i;
        (*hits)[1].m_Collider = collider;
        (*hits)[1].m_Distance = static_cast<float>(i);
        if (i >= kDropped)
            held.push_back(Durnex::NewHandle(hits.Get()));
    }
    return held;
}
} // namespace

TEST_F(RaycastHitCollectorTest, AHeldArrayOfRecordsKeepsItsColliders)
{
    CountedCollider::Finalized().clear();
    std::vector<Durnex::GCHandle> held;
    Script([&] { held = FillArrays(); });
    ScrubStack();
    Durnex::CollectGarbage();
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();

    const std::vector<int32_t>& finalized = CountedCollider::Finalized();
    for (int32_t number : finalized)
        EXPECT_LT(number, kDropped) << "a collider of a held array was collected";
    // The collector scans conservatively: nearly all dropped ones go.
    EXPECT_GE(static_cast<int>(finalized.size()), kDropped - kDropped / 4);
    for (size_t i = 0; i < held.size(); ++i)
    {
        auto* hits = static_cast<Durnex::Array<E::RaycastHit>*>(Durnex::HandleTarget(held[i]));
        ASSERT_NE(hits, nullptr);
        auto* collider = static_cast<CountedCollider*>((*hits)[1].m_Collider.Get());
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->number, kDropped + static_cast<int32_t>(i));
        Durnex::FreeHandle(held[i]);
    }
    std::vector<int32_t>().swap(CountedCollider::Finalized());
}
} // namespace RaycastHitGCTests
