// The engine's questions about script component attributes
// (OrvelEngine.AttributeHelperEngine) and its calls of script methods by
// name (OrvelEngine.SetupCoroutine), run as script code over classes that
// carry the engine's attribute classes.
#include <functional>
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/SetupCoroutine.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ComponentAttributeScriptTests
{
using namespace SceneTest;

namespace
{
// These classes are empty because the attributes the tests ask about are attached at registration,
// in RegisterAttributeScripts. The C++ bases here and the Parent calls there describe the same
// hierarchy, so change both together.
class NeedsOne : public E::DurnexBehaviour {};
class NeedsTwo : public E::DurnexBehaviour {};
// Carries no attribute and only puts one more level between NeedsTwoLevelsDown and the behaviour
// class, which changes the shape of the answer for that class.
class Middle : public E::DurnexBehaviour {};
class NeedsTwoLevelsDown : public Middle {};
class NeedsInBase : public E::DurnexBehaviour {};
class NeedsInDerived : public NeedsInBase {};
class Plain : public E::DurnexBehaviour {};
class SingleA : public E::DurnexBehaviour {};
class SingleB : public SingleA {};
class SingleC : public SingleB {};
class EditTool : public E::DurnexBehaviour {};
class EditToolChild : public EditTool {};

// Methods the engine calls by name.
class Callee : public System::Object
{
public:
    // Has to start at zero in a new object, since the test expects exactly 1 after one successful
    // call.
    int32_t plainCalls;
    Ref<System::Object> received;
    static int32_t s_StaticCalls;
    static Ref<System::Object> s_StaticReceived;
    Ref<System::String> Plain()
    {
        ++plainCalls;
        return Durnex::NewString("plain result");
    }
    void Takes(Ref<System::Object> value) { received = value; }
    static void StaticPlain() { ++s_StaticCalls; }
    static void StaticTakes(Ref<System::Object> value) { s_StaticReceived = value; }
};
int32_t Callee::s_StaticCalls = 0;
Ref<System::Object> Callee::s_StaticReceived;

// Passed to DeclareImage in SetUp as the function that fills the image. A class is built after its
// parent, so a new derived class belongs below its base.
void RegisterAttributeScripts(Durnex::Image* image)
{
    using namespace Durnex;
    using E::NeedsComponentAttribute;
    // Both images are opened before the first builder runs, because the builders refer to classes
    // outside this image: the engine's behaviour and attribute classes and the fixture's Marker
    // and Pinger.
    OpenImage("OrvelEngine.dll");
    OpenImage(kGameImage);
    // Makes one attribute that names a single type; a class that needs two components therefore
    // gets two attributes, as NeedsTwo does.
    auto needs = [](Ref<System::Type> type) { return Attr<NeedsComponentAttribute>(type); };
    ClassBuilder<NeedsOne>(image, "", "NeedsOne").Parent<E::DurnexBehaviour>().Attribute(needs(SceneTest::TypeOf<Marker>())).Build();
    ClassBuilder<NeedsTwo>(image, "", "NeedsTwo")
        .Parent<E::DurnexBehaviour>()
        .Attribute(needs(SceneTest::TypeOf<Marker>()))
        .Attribute(needs(SceneTest::TypeOf<Pinger>()))
        .Build();
    ClassBuilder<Middle>(image, "", "Middle").Parent<E::DurnexBehaviour>().Build();
    ClassBuilder<NeedsTwoLevelsDown>(image, "", "NeedsTwoLevelsDown").Parent<Middle>().Attribute(needs(SceneTest::TypeOf<Marker>())).Build();
    ClassBuilder<NeedsInBase>(image, "", "NeedsInBase").Parent<E::DurnexBehaviour>().Attribute(needs(SceneTest::TypeOf<Pinger>())).Build();
    // Own attribute Marker, inherited attribute Pinger: two different types, so the order of the
    // result shows which level the walk visits first.
    ClassBuilder<NeedsInDerived>(image, "", "NeedsInDerived").Parent<NeedsInBase>().Attribute(needs(SceneTest::TypeOf<Marker>())).Build();
    ClassBuilder<Plain>(image, "", "Plain").Parent<E::DurnexBehaviour>().Build();
    ClassBuilder<SingleA>(image, "", "SingleA")
        .Parent<E::DurnexBehaviour>()
        .Attribute(Attr(ClassOf<E::OneInstancePerObjectAttribute>()))
        .Build();
    ClassBuilder<SingleB>(image, "", "SingleB").Parent<SingleA>().Build();
    // SingleC repeats the attribute that SingleA has, with SingleB between them carrying none. A
    // walk that stopped at its first hit would answer SingleC, one that gave up at a gap would
    // too.
    ClassBuilder<SingleC>(image, "", "SingleC").Parent<SingleB>().Attribute(Attr(ClassOf<E::OneInstancePerObjectAttribute>())).Build();
    ClassBuilder<EditTool>(image, "", "EditTool").Parent<E::DurnexBehaviour>().Attribute(Attr(ClassOf<E::RunsInEditModeAttribute>())).Build();
    ClassBuilder<EditToolChild>(image, "", "EditToolChild").Parent<EditTool>().Build();
    // The two methods taking an argument are registered as private, so the calls by name in the
    // test also show that private methods are found, both instance and static.
    ClassBuilder<Callee>(image, "", "Callee")
        .Field("plainCalls", &Callee::plainCalls)
        .Field("received", &Callee::received)
        .Method<&Callee::Plain>("Plain")
        .Method<&Callee::Takes>("Takes", {.flags = kMethodPrivate})
        .Method<&Callee::StaticPlain>("StaticPlain")
        .Method<&Callee::StaticTakes>("StaticTakes", {.flags = kMethodPrivate})
        .Build();
}

class ComponentAttributeScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The image has to be declared under this name before OpenImage can find it, and the
        // fixture's own setup comes first because the registration uses the fixture's classes and
        // game image.
        Durnex::DeclareImage("AttributeScripts.dll", &RegisterAttributeScripts);
        ASSERT_NE(Durnex::OpenImage("AttributeScripts.dll"), nullptr);
    }
    void TearDown() override
    {
        // A static reference outlives the test object, so it is cleared while the fixture is still
        // up; otherwise it would go on referring to a script object from a finished test.
        Callee::s_StaticReceived = nullptr;
        Fixture::TearDown();
    }
    // Type names of the array, "null" for null entries.
    static std::vector<std::string> Names(const Ref<Durnex::Array<Ref<System::Type>>>& types)
    {
        std::vector<std::string> names;
        // Dereferences the array without a check, so callers pass only answers that are not null.
        // The expectations for a null answer compare the reference itself instead.
        for (const Ref<System::Type>& type : *types)
            names.push_back(type.Get() != nullptr ? Durnex::StringToUtf8(type->get_Name()) : "null");
        return names;
    }
    typedef std::vector<std::string> Strings;
};
} // namespace

TEST_F(ComponentAttributeScriptTest, RequiredComponentsFollowTheWalkWithTheShortPathDirectlyUnderTheBehaviour)
{
    using E::AttributeHelperEngine;
    Script([&] {
        // One attribute on a class directly under the behaviour gives a fixed array of three
        // slots, with the unused ones left null. Code reading this result has to skip null
        // entries.
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOf<NeedsOne>())), (Strings{"Marker", "null", "null"}));
        // With a second attribute the answer is an array of exactly the types found, without null
        // padding.
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOf<NeedsTwo>())), (Strings{"Marker", "Pinger"}));
        // Also a single attribute, but the parent is Middle and not the behaviour class, so the
        // walk has to go on and the array has length one instead of three.
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOf<NeedsTwoLevelsDown>())), (Strings{"Marker"}));
        // The derived class's Marker comes before the base's Pinger: the walk goes from the class
        // upwards and appends what it finds.
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOf<NeedsInDerived>())), (Strings{"Marker", "Pinger"}));
        EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOf<Plain>()).Get(), nullptr) << "null, not empty";
        EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOf<E::DurnexBehaviour>()).Get(), nullptr);
        EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(Ref<System::Type>()).Get(), nullptr);
    });
}

TEST_F(ComponentAttributeScriptTest, TheBaseMostClassAllowingOneInstanceAndEditModeAreFoundAlongTheWalk)
{
    using E::AttributeHelperEngine;
    Script([&] {
        // SingleC and SingleA both carry the attribute, and the one nearest the behaviour wins.
        // The comparison is by reference, so it relies on one Type object standing for a class
        // each time it is asked for.
        EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<SingleC>()).Get(), TypeOf<SingleA>().Get());
        EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<SingleB>()).Get(), TypeOf<SingleA>().Get());
        EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<Plain>()).Get(), nullptr);
        // EditToolChild has no attribute of its own; the answer comes from its parent EditTool.
        EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<EditToolChild>()));
        EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<EditTool>()));
        EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<Plain>()));
        EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type>()));
    });
}

TEST_F(ComponentAttributeScriptTest, InvokeMemberAndInvokeStaticPickTheMethodByArgumentCount)
{
    Ref<Callee> callee = Durnex::New<Callee>();
    Script([&] {
        // A null argument means a call without arguments, so this selects Plain, which takes none.
        // The returned string shows that the method's result is passed back to the caller.
        Ref<System::Object> result = E::SetupCoroutine::InvokeMember(callee, S("Plain"), Ref<System::Object>());
        EXPECT_EQ(callee->plainCalls, 1);
        EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(result)), "plain result");
        E::SetupCoroutine::InvokeMember(callee, S("Takes"), S("value"));
        EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(callee->received)), "value");
        E::SetupCoroutine::InvokeStatic(TypeOf<Callee>(), S("StaticPlain"), Ref<System::Object>());
        EXPECT_EQ(Callee::s_StaticCalls, 1);
        E::SetupCoroutine::InvokeStatic(TypeOf<Callee>(), S("StaticTakes"), S("static value"));
        EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(Callee::s_StaticReceived)), "static value");
    });
    // Wrong counts, wrong kinds and unknown names find nothing.
    const std::vector<std::function<void()>> misses = {
        [&] { E::SetupCoroutine::InvokeMember(callee, S("Takes"), Ref<System::Object>()); },
        [&] { E::SetupCoroutine::InvokeMember(callee, S("Plain"), S("extra")); },
        [&] { E::SetupCoroutine::InvokeMember(callee, S("StaticPlain"), Ref<System::Object>()); },
        [&] { E::SetupCoroutine::InvokeStatic(TypeOf<Callee>(), S("Plain"), Ref<System::Object>()); },
        [&] { E::SetupCoroutine::InvokeStatic(TypeOf<Callee>(), S("Missing"), Ref<System::Object>()); },
    };
    // The index printed on failure identifies the case: 0 and 1 have the wrong argument count, 2
    // and 3 mix up static and instance methods, 4 names no method at all.
    for (size_t i = 0; i < misses.size(); ++i)
        EXPECT_EQ(ClassNameOf(RaisedBy(misses[i])), "System.MissingMethodException") << i;
    // Misses 1 and 3 both name Plain, so an unchanged count shows that neither ran it before
    // raising.
    EXPECT_EQ(callee->plainCalls, 1);
    // A null target raises a different exception from a method that is not found, even though
    // Plain would be a valid name on a Callee.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { E::SetupCoroutine::InvokeMember(Ref<System::Object>(), S("Plain"), Ref<System::Object>()); })),
              "System.NullReferenceException");
}

// The runtime makes an attribute through the script constructor that the
// attribute's arguments select, found on the class in the engine's image.
TEST_F(ComponentAttributeScriptTest, MenuPathAttributeKeepsItsPathAndAnOrderThatDefaultsToZero)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::ClassImage(Durnex::ClassOf<E::Object>()), "OrvelEngine", "ComponentMenuPathAttribute");
    ASSERT_NE(klass, nullptr);
    const Durnex::Type* text = Durnex::ClassType(Durnex::ClassOf<System::String>());
    const Durnex::Type* number = Durnex::ClassType(Durnex::ClassOf<int32_t>());
    const Durnex::Type* pathOnly[] = {text};
    const Durnex::Type* pathAndOrder[] = {text, number};
    // Constructor arguments are passed as object pointers, so the number has to be boxed. The
    // value differs from zero so that a default order can be told from a passed one.
    Ref<System::Object> order = Durnex::Box(int32_t{-3});
    struct Case
    {
        // Points to at least `count` parameter types, which together select the constructor.
        const Durnex::Type* const* parameters;
        int32_t count;
        const char* path;
        int32_t expectedOrder;
    };
    const Case cases[] = {{pathOnly, 1, "Layout/Grid", 0}, {pathAndOrder, 2, "Layout/Stack", -3}};
    for (const Case& c : cases)
    {
        const Durnex::Method* constructor = Durnex::FindConstructor(klass, c.parameters, c.count);
        ASSERT_NE(constructor, nullptr) << c.path;
        Ref<System::String> path = S(c.path);
        // Both slots are filled in each case, but only `c.count` of them are passed on. In the
        // first case the count is 1, so -3 sits unused in the second slot and the order must still
        // come out as 0; in the second case the count is 2 and the order becomes -3.
        System::Object* arguments[] = {path.Get(), order.Get()};
        System::Object* exception = nullptr;
        // An exception raised by the constructor comes back through the last argument, so it is
        // checked before the new object is used.
        Ref<System::Object> made(Durnex::Construct(constructor, arguments, c.count, &exception));
        ASSERT_EQ(exception, nullptr) << c.path;
        Ref<E::ComponentMenuPathAttribute> attribute = Durnex::As<E::ComponentMenuPathAttribute>(made);
        ASSERT_NE(attribute.Get(), nullptr) << c.path;
        EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(made.Get()), Durnex::ClassOf<System::Attribute>()));
        EXPECT_EQ(Durnex::StringToUtf8(attribute->m_MenuPath), c.path);
        EXPECT_EQ(attribute->m_Order, c.expectedOrder) << c.path;
    }
}
} // namespace ComponentAttributeScriptTests
