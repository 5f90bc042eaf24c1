// The engine curve's script class on the player's start-up: script code
// makes curves from keys, evaluates them with the engine's clamped and
// looping wrap modes, and owns the engine curve until it is cleaned up.
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimationCurveScriptClassTests
{
using namespace SceneTest;

namespace
{
class AnimationCurveScriptClass : public Fixture
{
protected:
    static float At(const Ref<E::AnimationCurve>& curve, float time)
    {
        float value = 0.0F;
        Script([&] { value = curve->Evaluate(time); });
        return value;
    }
};

TEST_F(AnimationCurveScriptClass, KeysAreSortedAndTheEndsHoldOutsideThemUntilTheWrapModeLoops)
{
    Ref<E::AnimationCurve> curve;
    // Given out of order: the engine sorts them by time.
    Script([&] { curve = E::AnimationCurve::FromKeys({{1.0F, 3.0F, 2.0F, 2.0F}, {0.0F, 1.0F, 2.0F, 2.0F}}); });
    ASSERT_NE(curve->m_Ptr, nullptr);
    const struct
    {
        float time;
        float value;
    } clamped[] = {{0.0F, 1.0F}, {0.5F, 2.0F}, {1.0F, 3.0F}, {-2.0F, 1.0F}, {7.5F, 3.0F}};
    for (const auto& entry : clamped)
        EXPECT_NEAR(At(curve, entry.time), entry.value, 1e-4F) << entry.time;

    Script([&] {
        curve->set_preWrapMode(E::WrapMode::Loop);
        curve->set_postWrapMode(E::WrapMode::Loop);
    });
    EXPECT_NEAR(At(curve, 1.5F), 2.0F, 1e-4F) << "looped back to half way";
    EXPECT_NEAR(At(curve, -0.75F), 1.5F, 1e-4F);
}

TEST_F(AnimationCurveScriptClass, AnEmptyCurveIsZeroAndACleanedUpOneRaisesTheNullReference)
{
    Ref<E::AnimationCurve> curve;
    Script([&] { curve = Durnex::New<E::AnimationCurve>(); });
    EXPECT_EQ(At(curve, 0.3F), 0.0F);
    Script([&] {
        curve->Cleanup();
        EXPECT_EQ(curve->m_Ptr, nullptr);
        curve->Cleanup(); // a null handle does nothing
    });
    EXPECT_NE(RaisedBy([&] { curve->Evaluate(0.0F); }), nullptr);
    Script([&] { curve->Finalize(); });
}
} // namespace
} // namespace AnimationCurveScriptClassTests
