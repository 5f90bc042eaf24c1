// The engine image's small attribute and support classes, used from script
// code: default arguments, former serialized names, rule names, the object
// stack and the coroutine handle a started coroutine gives.
#include <functional>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/ObjectStack.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/YieldDirective.h"

namespace SupportClassScriptTests
{
using namespace SceneTest;

namespace
{
// Registers a small script image with four enumerations and one annotated class, then uses the
// engine's support classes on them as script code would. The fixture declares and opens that image
// on top of the scene fixture, and its helpers box an enumeration value and pass it to an
// attribute's registered constructor. Most test bodies run inside Script, while calls expected to
// raise go through RaisedBy. References needed by several such steps are declared outside them.
enum class Facing : int32_t
{
    Left = 0,
    Right = 7,
};
// A signed byte with a negative value: its number has to be widened with its sign.
enum class Tiny : int8_t
{
    Low = -3,
};
// 250 does not fit a signed byte, where the same bits would read as -6.
enum class Level : uint8_t
{
    Top = 250,
};
// Covers the full 32 bits; its highest value would read as -1 if taken as signed.
enum class Mask : uint32_t
{
    None = 0,
};

class Annotated : public System::Object
{
public:
    int32_t renamed;
};

void RegisterSupportScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The attribute class used below belongs to the engine's image, so that image is opened first.
    OpenImage("OrvelEngine.dll");
    // The names given here are what a boxed value is later turned into.
    ClassBuilder<Facing>(image, "", "Facing").Value("Left", Facing::Left).Value("Right", Facing::Right).Build();
    ClassBuilder<Tiny>(image, "", "Tiny").Value("Low", Tiny::Low).Build();
    ClassBuilder<Level>(image, "", "Level").Value("Top", Level::Top).Build();
    ClassBuilder<Mask>(image, "", "Mask").Value("None", Mask::None).Build();
    ClassBuilder<Annotated>(image, "", "Annotated")
        .Field("renamed", &Annotated::renamed,
               {.attributes = {Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_OldName"))}})
        .Build();
}

class SupportClassScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the image has to be declared before it can be opened
        // by name.
        Fixture::SetUp();
        Durnex::DeclareImage("SupportScripts.dll", &RegisterSupportScripts);
        ASSERT_NE(Durnex::OpenImage("SupportScripts.dll"), nullptr);
    }

    // A rule-name attribute made through its registered constructor that
    // takes an object, as the runtime makes attributes.
    static Ref<E::RuleNameAttribute> RuleNameFromEnumValue(System::Object* boxed)
    {
        Durnex::Class* klass = Durnex::ClassOf<E::RuleNameAttribute>();
        const Durnex::Type* objectType = Durnex::ClassType(Durnex::ClassOf<System::Object>());
        // The constructor is looked up by its parameter type, because the class can also be made
        // from a string and a count of one parameter would not tell the two apart.
        const Durnex::Method* ctor = Durnex::FindMethodWithParameters(klass, ".ctor", &objectType, 1);
        EXPECT_NE(ctor, nullptr);
        // NewObject only makes the object; the constructor is run on it by the invoke below.
        Ref<E::RuleNameAttribute> attribute(static_cast<E::RuleNameAttribute*>(Durnex::NewObject(klass)));
        System::Object* exception = nullptr;
        System::Object* arguments[] = {boxed};
        // A script exception comes back through the last argument, so it has to be checked there.
        Durnex::InvokeConverting(ctor, attribute.Get(), arguments, 1, &exception);
        EXPECT_EQ(exception, nullptr);
        return attribute;
    }
    template<class Enum>
    static System::Object* Boxed(Enum value)
    {
        // The box carries the enumeration's own class, not just its number, and that class leads
        // to the value's name.
        return Durnex::BoxValue(Durnex::ClassOf<Enum>(), &value);
    }
};
} // namespace

TEST_F(SupportClassScriptTest, DefaultArgumentsCompareByTheirValues)
{
    using E::DefaultArgumentAttribute;
    Script([&] {
        Ref<DefaultArgumentAttribute> a = Durnex::New<DefaultArgumentAttribute>(S("Space.Self"));
        Ref<DefaultArgumentAttribute> b = Durnex::New<DefaultArgumentAttribute>(S("Space.Self"));
        Ref<DefaultArgumentAttribute> other = Durnex::New<DefaultArgumentAttribute>(S("System.Text.Encoding.UTF8"));
        Ref<DefaultArgumentAttribute> none = Durnex::New<DefaultArgumentAttribute>(Ref<System::Object>());
        Ref<DefaultArgumentAttribute> noneToo = Durnex::New<DefaultArgumentAttribute>(Ref<System::Object>());
        // Makes sure the equality below comes from the text and not from both attributes sharing
        // one string object.
        ASSERT_NE(a->get_Value().Get(), b->get_Value().Get()) << "two string objects";
        EXPECT_TRUE(a->Equals(b.Get()));
        // Objects that compare equal have to give the same hash, or hashed collections would miss
        // them.
        EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
        EXPECT_FALSE(a->Equals(other.Get()));
        // Null is tried on each side in turn, since either side can be the one that holds no
        // value.
        EXPECT_FALSE(a->Equals(none.Get()));
        EXPECT_FALSE(none->Equals(a.Get()));
        EXPECT_TRUE(none->Equals(noneToo.Get()));
        EXPECT_FALSE(a->Equals(nullptr));
        // Another class holding the same text is not equal.
        Ref<E::RuleNameAttribute> rule = Durnex::New<E::RuleNameAttribute>(S("Space.Self"));
        EXPECT_FALSE(a->Equals(rule.Get()));
        // The bare text is not equal to an attribute that holds it.
        EXPECT_FALSE(a->Equals(S("Space.Self").Get()));
    });
}

TEST_F(SupportClassScriptTest, RuleNamesComeFromTextsOrEnumerationValueNames)
{
    Script([&] {
        EXPECT_EQ(Durnex::StringToUtf8(Durnex::New<E::RuleNameAttribute>(S("KeepDistance"))->get_name()), "KeepDistance");
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(Facing::Right))->get_name()), "Right");
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(Facing::Left))->get_name()), "Left");
        // Tiny::Low is -3; read without its sign the byte would be 253, which has no name.
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(Tiny::Low))->get_name()), "Low");
        // A value without a name of its own: its number.
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(static_cast<Facing>(3)))->get_name()), "3");
        // -9 has no registered name, so the number is given, with its sign.
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(static_cast<Tiny>(-9)))->get_name()), "-9");
        // Unsigned underlying types keep their high values positive.
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(Level::Top))->get_name()), "Top");
        // 200 would come out as -56 if the byte were taken as signed.
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(static_cast<Level>(200)))->get_name()), "200");
        EXPECT_EQ(Durnex::StringToUtf8(RuleNameFromEnumValue(Boxed(static_cast<Mask>(0xFFFFFFFFu)))->get_name()),
                  "4294967295");
    });
}

TEST_F(SupportClassScriptTest, FormerNamesAreReadFromTheFieldsAttribute)
{
    Durnex::Class* annotated = Durnex::FindClass(Durnex::FindOpenImage("SupportScripts.dll"), "", "Annotated");
    ASSERT_NE(annotated, nullptr);
    // The engine resolves the attribute class by name at start-up.
    Durnex::Class* formerly = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine.Serialization",
                                                "FormerlySerializedAsAttribute");
    // Looking the class up by name and by C++ type has to lead to the same class, or the attribute
    // would not be found under the one the engine holds.
    ASSERT_EQ(formerly, Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>());
    auto* attribute = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(
        Durnex::FieldAttribute(Durnex::FindField(annotated, "renamed"), formerly));
    // Null would mean that the field carries no attribute of this class.
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(attribute->get_oldName()), "m_OldName");
}

TEST_F(SupportClassScriptTest, ObjectStackIsTheClassLibrarysStackOfObjectsWithRoomFor16)
{
    Script([&] {
        Ref<E::ObjectStack> stack = Durnex::New<E::ObjectStack>();
        Durnex::Class* parent = Durnex::ClassParent(Durnex::ClassOf<E::ObjectStack>());
        ASSERT_NE(parent, nullptr);
        EXPECT_STREQ(Durnex::ClassNamespace(parent), "System.Collections");
        EXPECT_STREQ(Durnex::ClassName(parent), "Stack");
        // The room is there before the first push.
        EXPECT_EQ(Durnex::ArrayLength(stack->_array.Get()), 16);
        // The first 16 items fill the array, and the 17th makes it double to 32.
        for (int i = 0; i < 17; ++i)
            stack->Push(S("item"));
        EXPECT_EQ(Durnex::ArrayLength(stack->_array.Get()), 32);
    });
}

TEST_F(SupportClassScriptTest, ObjectStackIsLastInFirstOutAndStartsEmpty)
{
    Ref<E::ObjectStack> stack;
    Script([&] {
        stack = Durnex::New<E::ObjectStack>();
        EXPECT_EQ(stack->get_Count(), 0);
    });
    // Taking from or looking at an empty stack raises instead of giving null, which could not be
    // told from a null that was pushed.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { stack->Pop(); })), "System.InvalidOperationException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { stack->Peek(); })), "System.InvalidOperationException");
    Script([&] {
        // Past the first 16, so the stack grows on the way.
        for (int i = 0; i < 40; ++i)
            stack->Push(S(std::to_string(i).c_str()));
        // Null is an item like the others: it counts, making 40 + 1 = 41, and is the first to come
        // off.
        stack->Push(Ref<System::Object>());
        EXPECT_EQ(stack->get_Count(), 41);
        EXPECT_EQ(stack->Pop().Get(), nullptr);
        // Peek leaves the item in place, so the loop below still starts at 39.
        EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(stack->Peek())), "39");
        for (int i = 39; i >= 0; --i)
            EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(stack->Pop())), std::to_string(i));
        EXPECT_EQ(stack->get_Count(), 0);
    });
}

TEST_F(SupportClassScriptTest, AStartedCoroutineGivesACoroutineHandleThatStopsIt)
{
    Ref<Invoker> invoker;
    Ref<E::Coroutine> handle;
    Script([&] {
        invoker = Durnex::New<E::GameObject>(S("Host"))->AddComponent<Invoker>();
        ASSERT_NE(invoker.Get(), nullptr);
        // The coroutine is started by its method's name.
        handle = invoker->StartCoroutine(S("Counting"));
    });
    // The handle goes through a plain object reference, so the cast checks the object's class at
    // run time and not the C++ type.
    Ref<E::Coroutine> coroutine = Durnex::As<E::Coroutine>(Ref<System::Object>(handle.Get()));
    ASSERT_NE(coroutine.Get(), nullptr) << "the engine's coroutine handle class";
    // The handle is also a yield directive, the base class it shares with AsyncOperation.
    EXPECT_NE(Durnex::As<E::YieldDirective>(handle).Get(), nullptr);
    EXPECT_NE(coroutine->m_Ptr, nullptr);
    // The first step runs within StartCoroutine itself, before any delayed call.
    EXPECT_EQ(invoker->steps, 1);
    Script([&] { invoker->StopCoroutine(handle); });
    // Gives a coroutine that was still waiting the chance to go on; the count staying at 1 shows
    // that none was.
    RunDelayedCalls();
    EXPECT_EQ(invoker->steps, 1) << "stopped through its handle";

    // Yield and request classes start from their base constructors.
    Script([&] {
        EXPECT_EQ(Durnex::ObjectClass(Durnex::New<E::YieldDirective>().Get()), Durnex::ClassOf<E::YieldDirective>());
        Ref<E::AsyncOperation> operation = Durnex::New<E::AsyncOperation>();
        // An operation made by script code has no engine operation behind it, so its pointer
        // starts as null.
        EXPECT_EQ(operation->m_Ptr, nullptr);
        EXPECT_NE(Durnex::As<E::YieldDirective>(operation).Get(), nullptr);
    });
}
} // namespace SupportClassScriptTests
