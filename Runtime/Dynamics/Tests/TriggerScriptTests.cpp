// A game script on a trigger zone, end to end: real Bullet stepped through
// the player loop's physics hook, the reports turned into script messages.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Dynamics/Tests/PhysicsScriptTestImage.h"

namespace
{
class TriggerScriptTest : public PhysicsScriptTest::Fixture
{
};
} // namespace

TEST_F(TriggerScriptTest, AScriptOnATriggerZoneCountsEnterStayAndExitInThatOrder)
{
    // The list of heard messages is static and so outlives a single test; without the clear,
    // messages left by an earlier one would count here.
    PhysicsScriptTest::TriggerCounter::Heard().clear();
    FakeTimeManager clock;
    GameObject& zone = MakeActive("Zone", Vector3f(0, 5, 0));
    Add<BoxCollider>(zone).SetIsTrigger(true);
    ScriptClass counterClass = FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "", "TriggerCounter");
    ASSERT_NE(counterClass, nullptr);
    DurnexScript* script = CreateDurnexScriptForClass(counterClass);
    ASSERT_NE(script, nullptr);
    DurnexBehaviour* counter = Make<DurnexBehaviour>();
    counter->SetScript(script->GetInstanceID());
    zone.AddComponentInternal(counter);

    GameObject& ball = MakeActive("Ball", Vector3f(0, 7, 0));
    Add<SphereCollider>(ball).SetRadius(0.25F);
    Add<Rigidbody>(ball);
    // The ball starts 2 above the zone's centre and has to fall right through it within these
    // steps. With too few steps it would still be inside, and the last message would be a stay
    // instead of the exit.
    for (int n = 0; n < 100; ++n)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);

    const std::vector<std::string>& heard = PhysicsScriptTest::TriggerCounter::Heard();
    // An assertion, because front() and back() on an empty vector are undefined. Three messages
    // are the least that hold an enter, a stay and an exit.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "OnTriggerEnter");
    EXPECT_EQ(heard.back(), "OnTriggerExit");
    for (size_t i = 1; i + 1 < heard.size(); ++i)
        EXPECT_EQ(heard[i], "OnTriggerStay") << i;
}
