// A script component already on a game object that gets another script:
// the game object's message interest follows the new script.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;

// Puts script classes with different message methods on one active component in turn and checks
// that its interest mask and its game object's mask change together. The component is added and
// activated before it has a script, so both start at 0. Each step starts from the state the step
// before left behind.
constexpr const char* kChangingImageName = "ChangingScripts.dll";

class Handlers : public EngineObjectLayout
{
public:
    void Handle() {}
};

void RegisterChangingImage(Durnex::Image* image)
{
    using namespace Durnex;
    // FindOpenImage searches the opened images, so the engine image is opened before the parent
    // class is looked up in it.
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<Handlers>(image, "", "Quiet").Parent(behaviour).Build();
    ClassBuilder<Handlers>(image, "", "Staying").Parent(behaviour).Method<&Handlers::Handle>("OnCollisionStay").Build();
    ClassBuilder<Handlers>(image, "", "Rendering").Parent(behaviour).Method<&Handlers::Handle>("OnWillRenderObject").Build();
}

class DurnexBehaviourScriptChangeTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&CommonClassesTest::RegisterEngineImage, kChangingImageName, &RegisterChangingImage); }
    void TearDown() override
    {
        DeleteSceneObjects();
        StopScripts();
    }
    static InstanceID ScriptId(const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kChangingImageName), "", className);
        // A fatal ASSERT needs a function that returns void, so a failed lookup is recorded here
        // and the function still returns an id, 0 without a script.
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        return script != nullptr ? script->GetInstanceID() : 0;
    }
};

TEST_F(DurnexBehaviourScriptChangeTest, TheInterestMaskFollowsANewScript)
{
    struct Case
    {
        const char* className;
        uint32_t mask;
    };
    // The step from 1 to 16, not 17, shows that the old script's bit is dropped; the last row
    // shows that a bit can return after Quiet cleared it.
    const Case cases[] = {{"Staying", 1u}, {"Rendering", 16u}, {"Quiet", 0u}, {"Staying", 1u}};
    GameObject& gameObject = MakeGameObject("Changing");
    DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    gameObject.Activate();
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        behaviour->SetScript(ScriptId(c.className));
        EXPECT_EQ(behaviour->GetMessageInterestMask(), c.mask);
        EXPECT_EQ(gameObject.GetMessageInterestMask(), c.mask);
    }
}
} // namespace
