// Script fields bound through the registry: float and bool fields of a
// script behaviour's managed instance, one field table per script class
// shared by every behaviour of that class, engine-object reference fields,
// the notice to a behaviour that animation wrote into it, and behaviours
// that cannot bind.
#include <gtest/gtest.h>
#include <cstring>
#include <zlib.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;

// C++ classes stand in for the managed side: their members are registered as the fields of script
// classes in an image of this name. Each test puts behaviours of the BoundTuned class on game
// objects and asks the registry to resolve a field, given by the hash of its name, into a
// BoundBinding that points into one behaviour's instance. Values are then written through the
// binding and checked directly in the instance's memory. The script runtime has to be started
// before any behaviour is made, and the scene objects are deleted before it stops.
constexpr const char* kBoundScriptsImage = "BoundScripts.dll";

// A binding names its field by the CRC-32 of the field name, without the terminating zero. The
// registry has to arrive at the same number from the script's own field names, so spelling and
// case both matter.
uint32_t ScriptBindingCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// A script-side class named like the engine's game object (an engine
// object reference), and a plain serializable class (no engine object).
class BoundGameObjectRef : public EngineObjectLayout
{
};

class BoundHelperLayout : public System::Object
{
public:
    float weight;
};

// A script with animatable fields and one that is not, reference fields of
// an engine class, of a script behaviour and of a plain class, and a count
// of the animation notices it got.
class BoundTunedLayout : public EngineObjectLayout
{
public:
    float speed;
    bool flag;
    // Registered like the other fields, but an integer: it exists in the script and still does not
    // bind as a float.
    int32_t count;
    // The one reference field that binds, because its class derives from the engine's Object and
    // bears the name of an engine class.
    Durnex::Ref<BoundGameObjectRef> target;
    Durnex::Ref<BoundTunedLayout> buddy;
    Durnex::Ref<BoundHelperLayout> helper;
    // Raised by each notice, so the tests can count how often the script was told. It starts at 0
    // in a new instance.
    int32_t applied;

    void OnDidApplyAnimationProperties() { ++applied; }
};

void RegisterBoundScriptsImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Opened first, because the parent classes looked up below come from this image.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    // The parent is what makes this an engine object reference. The Helper class after it is given
    // no such parent, so a field of its type is refused.
    ClassBuilder<BoundGameObjectRef>(image, "BoundRefs", "GameObject").Parent(FindClass(engine, "OrvelEngine", "Object")).Build();
    ClassBuilder<BoundHelperLayout>(image, "BoundRefs", "Helper").Serializable().Field("weight", &BoundHelperLayout::weight).Build();
    // Registered after the two classes that its `target` and `helper` fields refer to. The member
    // pointers give each field's place in the instance, which is how a binding later finds the
    // address to write.
    ClassBuilder<BoundTunedLayout>(image, "", "BoundTuned")
        .Parent(behaviour)
        .Field("speed", &BoundTunedLayout::speed)
        .Field("flag", &BoundTunedLayout::flag)
        .Field("count", &BoundTunedLayout::count)
        .Field("target", &BoundTunedLayout::target)
        .Field("buddy", &BoundTunedLayout::buddy)
        .Field("helper", &BoundTunedLayout::helper)
        .Field("applied", &BoundTunedLayout::applied)
        .Method<&BoundTunedLayout::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties")
        .Build();
}

class AnimationScriptFieldBindingTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&CommonClassesTest::RegisterEngineImage, kBoundScriptsImage, &RegisterBoundScriptsImage); }
    void TearDown() override
    {
        // Behaviours hold managed instances, so they are deleted while the script runtime is still
        // running.
        DeleteSceneObjects();
        StopScripts();
    }

    // `script` is both input and output: the first call creates it and later calls reuse it.
    // Behaviours added with the same variable therefore share one script, which the checks for a
    // single field table rely on.
    DurnexBehaviour& AddTuned(GameObject& target, DurnexScript*& script)
    {
        if (script == nullptr)
            script = CreateDurnexScriptForClass(FindScriptClassInImage(Durnex::FindOpenImage(kBoundScriptsImage), "", "BoundTuned"));
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        // The script is set before the component is attached, so the behaviour already knows its
        // class when it joins the game object.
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
    // The same binding as ScriptField with the reference flag set. The flag is part of what is
    // asked for: a field that binds one way is refused the other way.
    static GenericBinding ScriptReference(DurnexScript* script, const char* name)
    {
        GenericBinding binding = ScriptField(script, name);
        binding.isPPtrCurve = 1;
        return binding;
    }
    // The cast goes through void because the runtime's object type and the layout class are
    // unrelated in C++. It holds only for behaviours of the BoundTuned class, and the result is
    // null when there is no instance.
    static BoundTunedLayout* InstanceOf(DurnexBehaviour& behaviour)
    {
        return static_cast<BoundTunedLayout*>(static_cast<void*>(behaviour.GetInstance()));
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
    // The binding holds the address of the field inside this one instance, not an offset, so it is
    // of use only while that instance lives.
    EXPECT_EQ(speedA.target, &instanceA->speed);
    EXPECT_EQ(speedA.object, &a);
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 1u);

    BoundBinding speedB;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "speed"), *second.GetTransform(), speedB),
              kAnimationFloatValueType);
    EXPECT_EQ(speedB.target, &instanceB->speed) << "offsets are relative to each instance";
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 1u) << "the second behaviour reuses the table";
    // The write goes to the second instance alone; the first keeps its 0 although both were bound
    // through the same table.
    EXPECT_TRUE(WriteFloatValue(speedB, 4.5F));
    EXPECT_EQ(instanceB->speed, 4.5F);
    EXPECT_EQ(instanceA->speed, 0.0F);

    BoundBinding flag;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "flag"), *first.GetTransform(), flag), kAnimationBoolValueType);
    // Bool fields are written through the float path too: 1.0 arrives as true.
    EXPECT_TRUE(WriteFloatValue(flag, 1.0F));
    EXPECT_TRUE(instanceA->flag);

    BoundBinding count;
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "count"), *first.GetTransform(), count), kAnimationBindFailed);
    EXPECT_EQ(count.kind, kUnboundBinding);
    GenericBinding asReference = ScriptField(script, "speed");
    asReference.isPPtrCurve = 1;
    // `count` is still unbound from the failed call above, so it can be used again here.
    EXPECT_EQ(m_Registry.BindReferenceBinding(asReference, *first.GetTransform(), count), kAnimationBindFailed)
        << "a float field is no reference";

    // The bindings made above are not used after this point; just the number of tables is checked.
    m_Registry.ReleaseScriptFieldTables();
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 0u);
}

TEST_F(AnimationScriptFieldBindingTest, EngineObjectReferenceFieldsBindAsReferencesOfTheirClass)
{
    DurnexScript* script = nullptr;
    GameObject& owner = MakeGameObject("owner");
    GameObject& aimed = MakeGameObject("aimed");
    DurnexBehaviour& tuned = AddTuned(owner, script);
    BoundTunedLayout* instance = InstanceOf(tuned);
    ASSERT_NE(instance, nullptr);

    BoundBinding target;
    // Success returns a class number here, while BindFloatBinding returns a value type. A caller
    // cannot read the two results the same way.
    EXPECT_EQ(m_Registry.BindReferenceBinding(ScriptReference(script, "target"), *owner.GetTransform(), target), 1)
        << "the tag of a reference binding is the engine class of the field";
    EXPECT_EQ(target.kind, kReferenceFieldBinding);
    EXPECT_EQ(target.target, &instance->target);
    EXPECT_EQ(target.object, &tuned);

    // An empty reference reads as instance ID 0, and writing 0 further down clears the field
    // again.
    EXPECT_EQ(ReadReferenceValue(target), 0);
    // What is written is an instance ID, but the field receives a managed object that carries this
    // ID, as the next two checks show.
    EXPECT_TRUE(WriteReferenceValue(target, aimed.GetInstanceID()));
    ASSERT_NE(instance->target.Get(), nullptr);
    EXPECT_EQ(instance->target.Get()->m_InstanceID, aimed.GetInstanceID());
    EXPECT_EQ(ReadReferenceValue(target), aimed.GetInstanceID());
    // The return value tells whether the field changed, not whether the write was possible.
    // Notices to the behaviour depend on that difference.
    EXPECT_FALSE(WriteReferenceValue(target, aimed.GetInstanceID())) << "the same object again is no change";
    EXPECT_TRUE(WriteReferenceValue(target, 0));
    EXPECT_EQ(instance->target.Get(), nullptr);
    EXPECT_EQ(ReadReferenceValue(target), 0);

    // A reference field is no float, and fields of a script behaviour's or
    // a plain class's type are no reference bindings.
    struct
    {
        GenericBinding binding;
        const char* what;
    } const refused[] = {
        {ScriptField(script, "target"), "a reference field bound as a float"},
        {ScriptReference(script, "buddy"), "a field whose class is a script behaviour"},
        {ScriptReference(script, "helper"), "a field whose class is no engine object"},
        {ScriptReference(script, "missing"), "a field the script does not have"},
    };
    for (const auto& entry : refused)
    {
        // A new binding for each entry, so nothing left from an earlier one can make the checks
        // pass.
        BoundBinding bound;
        // The entry's own flag picks the call, so the first entry goes through the float path and
        // the other three through the reference path.
        const int32_t result = entry.binding.isPPtrCurve != 0
                                   ? m_Registry.BindReferenceBinding(entry.binding, *owner.GetTransform(), bound)
                                   : m_Registry.BindFloatBinding(entry.binding, *owner.GetTransform(), bound);
        EXPECT_EQ(result, kAnimationBindFailed) << entry.what;
        EXPECT_EQ(bound.kind, kUnboundBinding) << entry.what;
        EXPECT_EQ(bound.target, nullptr) << entry.what;
    }
}

TEST_F(AnimationScriptFieldBindingTest, AnimatedBehavioursHearOfTheWriteOnlyWhenActive)
{
    DurnexScript* script = nullptr;
    GameObject& active = MakeGameObject("active");
    GameObject& inactive = MakeGameObject("inactive");
    DurnexBehaviour& awake = AddTuned(active, script);
    DurnexBehaviour& asleep = AddTuned(inactive, script);
    // Just one of the two game objects is activated. Both behaviours do have an instance, as the
    // asserts below make sure, so the silence of the other one comes from being inactive.
    active.Activate();
    ASSERT_NE(InstanceOf(awake), nullptr);
    ASSERT_NE(InstanceOf(asleep), nullptr);

    NotifyAnimatedObject(awake);
    // Notices are not merged at this level: two calls reach the script twice. Sending one per
    // behaviour is left to ApplyReferenceValues.
    NotifyAnimatedObject(awake);
    NotifyAnimatedObject(asleep);
    EXPECT_EQ(InstanceOf(awake)->applied, 2) << "each notice calls the script once";
    EXPECT_EQ(InstanceOf(asleep)->applied, 0) << "an inactive object is not told";
}

TEST_F(AnimationScriptFieldBindingTest, AppliedReferenceValuesReachTheFieldsWithOneNoticePerBehaviour)
{
    DurnexScript* script = nullptr;
    GameObject& owner = MakeGameObject("owner");
    GameObject& aimed = MakeGameObject("aimed");
    DurnexBehaviour& tuned = AddTuned(owner, script);
    // Without this the behaviour would get no notice and the counts below would stay at 0.
    owner.Activate();
    BoundTunedLayout* instance = InstanceOf(tuned);
    ASSERT_NE(instance, nullptr);

    // Two reference records on the one behaviour (the same field twice) and their values.
    BoundBinding records[2];
    for (BoundBinding& record : records)
        ASSERT_EQ(m_Registry.BindReferenceBinding(ScriptReference(script, "target"), *owner.GetTransform(), record), 1);
    // The bindings point at the local `records` array and do not copy it, so the array has to
    // outlive their use.
    AnimatorSceneBindings bindings;
    bindings.referenceCount = 2;
    bindings.references = records;
    // The constant and the values both come from this allocator, so it is declared before them and
    // lives to the end of the test.
    palvic::memory::ChainedAllocator memory(4096);
    palvic::ValueArrayConstant* constant = palvic::CreateValueArrayConstant(palvic::kIntType, 2, memory);
    // Value slot i belongs to record i: slot 0 feeds the first record, slot 1 the second.
    for (uint32_t i = 0; i < 2; ++i)
        constant->m_ValueArray[i].m_Index = i;
    palvic::ValueArray* values = palvic::CreateValueArray(*constant, memory);
    ASSERT_EQ(values->m_IntCount, 2u);
    values->m_IntValues.Get()[0] = 0;
    values->m_IntValues.Get()[1] = aimed.GetInstanceID();

    // The notices are counted from here, so anything the script was told earlier does not matter.
    const int before = instance->applied;
    // Record 0 writes 0 into a field that is already empty, which is no change. Record 1 writes
    // the ID of `aimed`, which is one, so a single notice follows.
    ApplyReferenceValues(bindings, *values);
    ASSERT_NE(instance->target.Get(), nullptr);
    EXPECT_EQ(instance->target.Get()->m_InstanceID, aimed.GetInstanceID()) << "the records are written in order";
    EXPECT_EQ(instance->applied - before, 1) << "one notice for the behaviour's changed references";
    // The same values again, but the field now holds `aimed`: record 0 clears it and record 1 sets
    // it back. That makes two changes and still one notice, so the count goes from 1 to 2 even
    // though the field ends as it began.
    ApplyReferenceValues(bindings, *values);
    EXPECT_EQ(instance->applied - before, 2) << "the first record clears the field, the second sets it again";
    // Now both slots name the object the field already holds, so neither write changes anything
    // and the count stays at 2.
    values->m_IntValues.Get()[0] = aimed.GetInstanceID();
    ApplyReferenceValues(bindings, *values);
    EXPECT_EQ(instance->applied - before, 2) << "references that already hold their values send nothing";
}

TEST_F(AnimationScriptFieldBindingTest, WithoutABehaviourOrAnInstanceNothingBinds)
{
    DurnexScript* script = nullptr;
    GameObject& bare = MakeGameObject("bare");
    GameObject& tuned = MakeGameObject("tuned");
    AddTuned(tuned, script);
    BoundBinding bound;
    // Set to something other than unbound on purpose, so the check after the call shows that a
    // failed bind resets the binding and does not just leave it alone.
    bound.kind = 5;
    // The script is valid and in use on another game object; what is lacking is a behaviour on
    // this one.
    EXPECT_EQ(m_Registry.BindFloatBinding(ScriptField(script, "speed"), *bare.GetTransform(), bound), kAnimationBindFailed);
    EXPECT_EQ(bound.kind, kUnboundBinding);

    // A behaviour with no script has no managed instance.
    GameObject& empty = MakeGameObject("empty");
    DurnexBehaviour* scriptless = Make<DurnexBehaviour>();
    empty.AddComponentInternal(scriptless);
    // The binding's null script agrees with the behaviour, which has none either, so the two do
    // not differ in class. There is simply no instance to point into.
    GenericBinding noScript = ScriptField(nullptr, "speed");
    bound.kind = 5;
    EXPECT_EQ(m_Registry.BindFloatBinding(noScript, *empty.GetTransform(), bound), kAnimationBindFailed);
    EXPECT_EQ(bound.kind, kUnboundBinding);
    // Neither failed attempt left a field table behind, not even the first, which named a real
    // script and an existing field.
    EXPECT_EQ(m_Registry.GetScriptTableCount(), 0u);
}
} // namespace
