// Script fields bound through the registry: float and bool fields of a
// script behaviour's managed instance, one field table per script class
// shared by every behaviour of that class, and behaviours that cannot bind.
#include <gtest/gtest.h>
#include <cstring>
#include <zlib.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;

constexpr const char* kBoundScriptsImage = "BoundScripts.dll";

uint32_t ScriptBindingCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// A script with animatable fields and one that is not.
class BoundTunedLayout : public EngineObjectLayout
{
public:
    float speed;
    bool flag;
    int32_t count;
};

void RegisterBoundScriptsImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<BoundTunedLayout>(image, "", "BoundTuned")
        .Parent(behaviour)
        .Field("speed", &BoundTunedLayout::speed)
        .Field("flag", &BoundTunedLayout::flag)
        .Field("count", &BoundTunedLayout::count)
        .Build();
}

class AnimationScriptFieldBindingTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&CommonClassesTest::RegisterEngineImage, kBoundScriptsImage, &RegisterBoundScriptsImage); }
    void TearDown() override
    {
        DeleteSceneObjects();
        StopScripts();
    }

    DurnexBehaviour& AddTuned(GameObject& target, DurnexScript*& script)
    {
        if (script == nullptr)
            script = CreateDurnexScriptForClass(FindScriptClassInImage(Durnex::FindOpenImage(kBoundScriptsImage), "", "BoundTuned"));
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        target.AddComponentInternal(behaviour);
        return *behaviour;
    }
    static GenericBinding ScriptField(DurnexScript* script, const char* name)
    {
        GenericBinding binding;
        binding.attribute = ScriptBindingCrc(name);
        binding.classID = 114;
        binding.script = script;
        return binding;
    }

    AnimationBindingRegistry m_Registry;
};

TEST_F(AnimationScriptFieldBindingTest, FieldsOfEachBehaviourBindIntoItsOwnInstanceThroughOneTable)
{
    DurnexScript* script = nullptr;
    GameObject& first = MakeGameObject("first");
    GameObject& second = MakeGameObject("second");
    DurnexBehaviour& a = AddTuned(first, script);
    DurnexBehaviour& b = AddTuned(second, script);
    auto* instanceA = static_cast<BoundTunedLayout*>(static_cast<void*>(a.GetInstance()));
    auto* instanceB = static_cast<BoundTunedLayout*>(static_cast<void*>(b.GetInstance()));
    ASSERT_NE(instanceA, nullptr);
    ASSERT_NE(instanceB, nullptr);

    BoundBinding speedA;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "speed"), *first.GetTransform(), speedA),
              kAnimationFloatValueType);
    EXPECT_EQ(speedA.kind, kFloatFieldBinding);
    EXPECT_EQ(speedA.target, &instanceA->speed);
    EXPECT_EQ(speedA.object, &a);
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 1u);

    BoundBinding speedB;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "speed"), *second.GetTransform(), speedB),
              kAnimationFloatValueType);
    EXPECT_EQ(speedB.target, &instanceB->speed) << "offsets are relative to each instance";
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 1u) << "the second behaviour reuses the table";
    EXPECT_TRUE(WriteFloatValue(speedB, 4.5F));
    EXPECT_EQ(instanceB->speed, 4.5F);
    EXPECT_EQ(instanceA->speed, 0.0F);

    BoundBinding flag;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "flag"), *first.GetTransform(), flag), kAnimationBoolValueType);
    EXPECT_TRUE(WriteFloatValue(flag, 1.0F));
    EXPECT_TRUE(instanceA->flag);

    BoundBinding count;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "count"), *first.GetTransform(), count), kAnimationBindFailed);
    EXPECT_EQ(count.kind, kUnboundBinding);
    GenericBinding asReference = ScriptField(script, "speed");
    asReference.isPPtrCurve = 1;
    EXPECT_EQ(m_Registry.BindReferenceBinding(asReference, *first.GetTransform(), count), kAnimationBindFailed)
        << "a float field is no reference";

    m_Registry.ReleaseScriptFieldTables();
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 0u);
}

TEST_F(AnimationScriptFieldBindingTest, WithoutABehaviourOrAnInstanceNothingBinds)
{
    DurnexScript* script = nullptr;
    GameObject& bare = MakeGameObject("bare");
    GameObject& tuned = MakeGameObject("tuned");
    AddTuned(tuned, script);
    BoundBinding bound;
    bound.kind = 5;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "speed"), *bare.GetTransform(), bound), kAnimationBindFailed);
    EXPECT_EQ(bound.kind, kUnboundBinding);

    // A behaviour with no script has no managed instance.
    GameObject& empty = MakeGameObject("empty");
    DurnexBehaviour* scriptless = Make<DurnexBehaviour>();
    empty.AddComponentInternal(scriptless);
    GenericBinding noScript = ScriptField(nullptr, "speed");
    bound.kind = 5;
    EXPECT_EQ(m_Registry.BindFloatBinding(noScript, *empty.GetTransform(), bound), kAnimationBindFailed);
    EXPECT_EQ(bound.kind, kUnboundBinding);
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 0u);
}
} // namespace
