// A script curve outside its keys: wrap mode 2 loops, 4 ping-pongs and every
// other value clamps, on either end; a curve whose engine curve is gone
// refuses evaluation and wrap changes with the null-reference exception.
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimationCurveWrapModeScriptTests
{
using namespace SceneTest;

namespace
{
class CurveWrapModeScript : public Fixture
{
protected:
    // A straight line from (0, 0) to (1, 1).
    static Ref<E::AnimationCurve> MakeRamp()
    {
        Ref<E::AnimationCurve> curve;
        Script([&] { curve = E::AnimationCurve::FromKeys({{0.0F, 0.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F, 1.0F}}); });
        return curve;
    }
};

TEST_F(CurveWrapModeScript, TwoLoopsFourPingPongsAndAnyOtherModeClamps)
{
    const struct
    {
        int32_t mode;
        float afterEnd;     // at 1.25
        float beforeStart;  // at -0.25
    } cases[] = {
        {0, 1.0F, 0.0F},    {1, 1.0F, 0.0F},   {2, 0.25F, 0.75F}, {3, 1.0F, 0.0F},
        {4, 0.75F, 0.25F},  {8, 1.0F, 0.0F},   {-1, 1.0F, 0.0F},  {99, 1.0F, 0.0F},
    };
    for (const auto& entry : cases)
    {
        Ref<E::AnimationCurve> curve = MakeRamp();
        ASSERT_NE(curve.Get(), nullptr);
        float afterEnd = -1.0F;
        float beforeStart = -1.0F;
        float inside = -1.0F;
        Script([&] {
            // Read once first: a changed mode must not be hidden by the evaluation cache.
            curve->Evaluate(1.25F);
            curve->Evaluate(-0.25F);
            curve->set_postWrapMode(static_cast<E::WrapMode>(entry.mode));
            curve->set_preWrapMode(static_cast<E::WrapMode>(entry.mode));
            afterEnd = curve->Evaluate(1.25F);
            beforeStart = curve->Evaluate(-0.25F);
            inside = curve->Evaluate(0.5F);
        });
        EXPECT_NEAR(afterEnd, entry.afterEnd, 1e-4F) << "mode " << entry.mode;
        EXPECT_NEAR(beforeStart, entry.beforeStart, 1e-4F) << "mode " << entry.mode;
        EXPECT_NEAR(inside, 0.5F, 1e-4F) << "mode " << entry.mode;
    }
}

TEST_F(CurveWrapModeScript, ACurveWithoutItsEngineCurveRaisesGetRef)
{
    Ref<E::AnimationCurve> curve = MakeRamp();
    ASSERT_NE(curve.Get(), nullptr);
    Script([&] { curve->Cleanup(); });
    ASSERT_EQ(curve->m_Ptr, nullptr);
    const struct
    {
        const char* member;
        void (*call)(const Ref<E::AnimationCurve>&);
    } members[] = {
        {"Evaluate", [](const Ref<E::AnimationCurve>& c) { c->Evaluate(0.5F); }},
        {"set_preWrapMode", [](const Ref<E::AnimationCurve>& c) { c->set_preWrapMode(E::WrapMode::Loop); }},
        {"set_postWrapMode", [](const Ref<E::AnimationCurve>& c) { c->set_postWrapMode(E::WrapMode::PingPong); }},
    };
    for (const auto& entry : members)
    {
        System::Exception* raised = RaisedBy([&] { entry.call(curve); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << entry.member;
        EXPECT_EQ(MessageOf(raised), "GetRef") << entry.member;
    }
    EXPECT_EQ(curve->m_Ptr, nullptr) << "nothing made a new engine curve";
    Script([&] { curve->Finalize(); });
}
} // namespace
} // namespace AnimationCurveWrapModeScriptTests
