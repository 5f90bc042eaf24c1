/*
 * Declares C++ classes that double as script classes and describes them to the runtime through
 * class builders, with one registration function per image. StartTestRuntime starts the domain,
 * declares both images with those functions and then opens the game image. RegisterGameImage opens
 * the engine image before it builds anything, because game classes name engine classes as parent,
 * field type and attribute. The static counters live as long as the process and are not set back
 * here, so a test should compare them with a value it read earlier.
 */
#pragma once
// A small engine image and game image of C++ script classes, shared by the
// runtime's tests.
#include <cstdint>
#include <stdexcept>
#include <string>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace TestScripts
{
using Durnex::Ref;

// ---- Engine image ("OrvelEngine.dll", namespace "OrvelEngine") -------------
class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    // Null marks the object as destroyed: EngineObjectDestroyed tests just this field.
    void* m_CachedPtr;
};

// Holds only while m_CachedPtr is the last member and sits at the offset the runtime expects. A
// field added to EngineObject stops the build here instead of making the runtime read the wrong
// bytes.
static_assert(sizeof(EngineObject) == Durnex::kEngineObjectNativePointerOffset + sizeof(void*), "engine object layout");

class Component : public EngineObject
{
public:
    Ref<System::String> Describe() { return Durnex::NewString("component"); }
};

class Behaviour : public Component
{
public:
    bool m_Enabled;
};

// Registered as serializable, unlike Bounds and TaggedValue, so the tests have value types with
// and without that mark.
struct Vector3
{
    float x, y, z;
};

struct Bounds
{
    Vector3 center;
    Vector3 extents;
};

// A value type that mixes plain data with an object reference, so copying its bytes and tracking
// its references are different matters.
struct TaggedValue
{
    int32_t tag;
    Ref<System::String> label;
};

class SerializeField : public System::Attribute
{
};

// Carries a field's earlier name. Mover::m_Renamed has one built with "m_Old".
class FormerlySerializedAsAttribute : public System::Attribute
{
public:
    Ref<System::String> m_oldName;
    void ctor(Ref<System::String> oldName) { m_oldName = oldName; }
};

// Takes its type through the constructor; Mover is registered with one that names Behaviour.
class RequireComponent : public System::Attribute
{
public:
    Ref<System::Type> m_Type0;
    void ctor(Ref<System::Type> type) { m_Type0 = type; }
};

class OrvelException : public System::Exception
{
};

// Engine objects count as destroyed once their native pointer is gone.
inline bool EngineObjectDestroyed(const System::Object* object)
{
    return static_cast<const EngineObject*>(object)->m_CachedPtr == nullptr;
}

// Builds each parent before the classes derived from it, and Vector3 before Bounds, whose two
// fields have that type.
inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The script name is "Object", not the C++ name, so a lookup by name has to ask for
    // OrvelEngine.Object.
    ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
        .Build();
    // Follows Build because ClassOf<EngineObject>() must name the class just registered.
    SetDestroyedObjectTest(ClassOf<EngineObject>(), EngineObjectDestroyed);
    ClassBuilder<Component>(image, "OrvelEngine", "Component").Parent<EngineObject>().Method<&Component::Describe>("Describe").Build();
    ClassBuilder<Behaviour>(image, "OrvelEngine", "Behaviour")
        .Parent<Component>()
        .Field("m_Enabled", &Behaviour::m_Enabled, {.flags = kFieldPrivate})
        .Build();
    ClassBuilder<Vector3>(image, "OrvelEngine", "Vector3")
        .Serializable()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Build();
    ClassBuilder<Bounds>(image, "OrvelEngine", "Bounds").Field("center", &Bounds::center).Field("extents", &Bounds::extents).Build();
    ClassBuilder<TaggedValue>(image, "OrvelEngine", "TaggedValue").Field("tag", &TaggedValue::tag).Field("label", &TaggedValue::label).Build();
    ClassBuilder<SerializeField>(image, "OrvelEngine", "SerializeField").Parent(ClassOf<System::Attribute>()).Build();
    // Lives in the nested namespace OrvelEngine.Serialization, while the other engine classes are
    // in OrvelEngine.
    ClassBuilder<FormerlySerializedAsAttribute>(image, "OrvelEngine.Serialization", "FormerlySerializedAsAttribute")
        .Parent(ClassOf<System::Attribute>())
        .Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, {.flags = kFieldPrivate})
        .Constructor<&FormerlySerializedAsAttribute::ctor>()
        .Build();
    ClassBuilder<RequireComponent>(image, "OrvelEngine", "RequireComponent")
        .Parent(ClassOf<System::Attribute>())
        .Field("m_Type0", &RequireComponent::m_Type0)
        .Constructor<&RequireComponent::ctor>()
        .Build();
    ClassBuilder<OrvelException>(image, "OrvelEngine", "OrvelException").Parent(ClassOf<System::Exception>()).Build();
}

// ---- Game image ("GameScripts.dll", top-level namespace) ---------------
enum class MoveMode : int32_t
{
    Idle = 0,
    Walk = 1,
    // The gap after Walk keeps value and position apart: Run is the third entry but has the value
    // 4.
    Run = 4,
};

// Has a one-byte underlying type, so code that assumes four-byte enums would also touch the bytes
// next to a field of this type.
enum class SmallFlags : uint8_t
{
    None = 0,
    Fast = 8,
};

// Inline, so all test files that include this header share one counter.
inline int g_MoverStaticConstructorRuns = 0;
inline int g_ExplodingStaticConstructorRuns = 0;

// A script component with a field of every kind serialization deals with.
class Mover : public Behaviour
{
public:
    // The instance fields from here to updates are registered under their C++ names in
    // RegisterGameImage. A new field needs an entry there too, or the metadata won't know it.
    bool flag;
    char16_t letter;
    int8_t tiny;
    uint8_t small;
    int16_t shortValue;
    uint16_t unsignedShort;
    int32_t count;
    uint32_t mask;
    int64_t big;
    uint64_t unsignedBig;
    float speed;
    double precise;
    Ref<System::String> title;
    Vector3 position;
    MoveMode mode;
    SmallFlags smallFlags;
    Ref<EngineObject> target;
    Ref<Durnex::Array<int32_t>> numbers;
    Ref<Durnex::Array<Ref<System::String>>> names;
    Ref<System::Object> anything;
    // Private in the metadata but marked with SerializeField.
    int32_t m_Hidden;
    // The reverse of m_Hidden: public, yet flagged as not serialized.
    int32_t m_NotSaved;
    // Private with two attributes, SerializeField and the former name "m_Old".
    int32_t m_Renamed;
    // Registered as init-only although Update changes it; the C++ member itself is not const.
    int32_t updates;

    // Counts constructor runs and is not lowered when an object goes away.
    static inline int32_t s_Instances;
    static inline Ref<System::String> s_Label;
    static constexpr int32_t kLimit = 7;

    // Leaves two traces of its run, the counter and the label, so a test can tell whether and how
    // often it ran.
    static void cctor()
    {
        ++g_MoverStaticConstructorRuns;
        s_Label = Durnex::NewString("mover");
    }
    // Sets only speed and the instance count; what the other fields hold comes from the
    // allocation. With 2.5 a new Mover is not fast, as IsFast needs more than 5.
    void ctor()
    {
        speed = 2.5f;
        ++s_Instances;
    }

    void Update() { ++updates; }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    static int32_t Twice(int32_t value) { return value * 2; }
    float Scale(float factor) { return speed * factor; }
    // The limit itself does not count: 5.0 gives false.
    bool IsFast() const { return speed > 5.0f; }
    // Returns a new value and leaves position as it is. It passes a struct both in and out by
    // value.
    Vector3 Offset(Vector3 by) { return Vector3{position.x + by.x, position.y + by.y, position.z + by.z}; }
    // Takes one argument of each kind a call has to marshal and joins them with bars. For true, 3,
    // 1.5, "hi", null, (1,2,3) and an array of 4 and 5 the text is
    // "true|3|1.500000|hi|null|1.000000,2.000000,3.000000|2:4:5"; std::to_string writes floats
    // with six decimals.
    Ref<System::String> Describe(bool b, int32_t i, float f, Ref<System::String> s, Ref<System::Object> o, Vector3 v,
                                 Ref<Durnex::Array<int32_t>> a)
    {
        std::string text = std::string(b ? "true" : "false") + "|" + std::to_string(i) + "|" + std::to_string(f) + "|" +
                           Durnex::StringToUtf8(s) + "|" + (o.Get() != nullptr ? Durnex::ClassName(Durnex::ObjectClass(o.Get())) : "null") +
                           "|" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "|" +
                           std::to_string(Durnex::ArrayLength(a.Get()));
        // Dereferences the array, so the caller must pass one. An empty array ends the text at
        // "|0".
        for (int32_t value : *a)
            text += ":" + std::to_string(value);
        return Durnex::NewString(text.c_str());
    }
    // Scales the caller's own struct through the reference, so a call that passed a copy would
    // show no change.
    void Grow(Vector3& v, float k)
    {
        v.x *= k;
        v.y *= k;
        v.z *= k;
    }
    // Both parameters are written, so a test sees whether each by-reference argument gets back to
    // its own variable.
    static void Swap(int32_t& a, int32_t& b)
    {
        const int32_t t = a;
        a = b;
        b = t;
    }
    // Puts a new string into the caller's variable; the old string object is not changed.
    static void Rename(Ref<System::String>& text) { text = Durnex::NewString("renamed"); }
    // The formatted message is "bad speed 42", a text the unhandled-exception tests compare with,
    // so the two must change together.
    void Fail() { Durnex::ThrowArgumentException("bad speed %d", 42); }
    // Calls Fail through the runtime and raises what it raised again.
    void Relay()
    {
        System::Object* exception = nullptr;
        // Searches from the object's own class, which may be a derived one such as FastMover. The
        // exception slot makes Invoke hand the exception back here instead of reporting it as
        // unhandled.
        Durnex::Invoke(Durnex::FindMethod(Durnex::ObjectClass(this), "Fail", 0, 0), this, nullptr, &exception);
        if (exception != nullptr)
            Durnex::Raise(static_cast<System::Exception*>(exception));
    }
    // Has no return statement because the throwing call does not come back. It covers a failing
    // method whose caller expects a value.
    int32_t FailWithResult() { Durnex::ThrowNullReferenceException(); }
    // Throws a standard C++ exception rather than a script one, so the runtime meets something
    // that has no script object behind it.
    static int32_t NativeFailure() { throw std::runtime_error("native trouble"); }
};

// Three levels below EngineObject, and registers only its own field, so the rest has to be found
// through its parents.
class FastMover : public Mover
{
public:
    float boost;
};

// Method search: overloads, statics, a generic definition and its instance.
class SearchBase : public System::Object
{
public:
    static int32_t Shared() { return 1; }
    int32_t Pick(int32_t a) { return a; }
    int32_t OnlyInBase() { return 2; }
    // Returns 10 here and 20 in SearchDerived, so the result shows which override a call reached.
    virtual int32_t Speak() { return 10; }
};

class SearchDerived : public SearchBase
{
public:
    // Shares its name with the two-argument overload below and the one-argument method of
    // SearchBase. Argument count and class decide: none gives 3, two give the sum, and one exists
    // only in the base.
    static int32_t Pick() { return 3; }
    int32_t Pick(int32_t a, int32_t b) { return a + b; }
    // Gives the name of the type argument's class, so Get<Mover> returns "Mover" and proves which
    // instance ran.
    template<class T>
    Ref<System::String> Get() { return Durnex::NewString(Durnex::ClassName(Durnex::ClassOf<T>())); }
    int32_t Speak() override { return 20; }
};

class Counted : public System::Object
{
public:
    int32_t value;
    static inline int32_t s_Runs;
    static void cctor() { ++s_Runs; }
};

class Exploding : public System::Object
{
public:
    int32_t value;
    static void cctor()
    {
        // Counted before the throw, so a failed attempt shows in the counter as well.
        ++g_ExplodingStaticConstructorRuns;
        Durnex::ThrowInvalidOperationException("static constructor failed");
    }
    static int32_t Value() { return 1; }
};

// A static method whose class is set up by its first call.
class LateStatics : public System::Object
{
public:
    static inline int32_t s_Runs;
    static void cctor() { ++s_Runs; }
    // Returns 1 if the static constructor ran once before the body, and 0 if the call came through
    // without it.
    static int32_t Runs() { return s_Runs; }
};

// Interface dispatch.
class Greeter : public System::Object
{
public:
    Ref<System::String> Greet() { return Durnex::NewString("hello"); }
};

inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Comes first: ClassOf<SerializeField>() and Parent<Behaviour>() below need the engine classes
    // registered.
    OpenImage("OrvelEngine.dll");
    // Both enums are built before Mover, which has fields of these types.
    ClassBuilder<MoveMode>(image, "", "MoveMode").Value("Idle", MoveMode::Idle).Value("Walk", MoveMode::Walk).Value("Run", MoveMode::Run).Build();
    ClassBuilder<SmallFlags>(image, "", "SmallFlags").Value("None", SmallFlags::None).Value("Fast", SmallFlags::Fast).Build();

    Class* serializeField = ClassOf<SerializeField>();
    // Registers fields, statics and methods in one chain. NotCompiled at its end has a signature
    // but no C++ function, for tests of a method that can't be run.
    ClassBuilder<Mover>(image, "", "Mover")
        .Parent<Behaviour>()
        .Attribute(Attr<RequireComponent>(TypeOf<Behaviour>()))
        .Field("flag", &Mover::flag)
        .Field("letter", &Mover::letter)
        .Field("tiny", &Mover::tiny)
        .Field("small", &Mover::small)
        .Field("shortValue", &Mover::shortValue)
        .Field("unsignedShort", &Mover::unsignedShort)
        .Field("count", &Mover::count)
        .Field("mask", &Mover::mask)
        .Field("big", &Mover::big)
        .Field("unsignedBig", &Mover::unsignedBig)
        .Field("speed", &Mover::speed)
        .Field("precise", &Mover::precise)
        .Field("title", &Mover::title)
        .Field("position", &Mover::position)
        .Field("mode", &Mover::mode)
        .Field("smallFlags", &Mover::smallFlags)
        .Field("target", &Mover::target)
        .Field("numbers", &Mover::numbers)
        .Field("names", &Mover::names)
        .Field("anything", &Mover::anything)
        .Field("m_Hidden", &Mover::m_Hidden, {.flags = kFieldPrivate, .attributes = {Attr(serializeField)}})
        .Field("m_NotSaved", &Mover::m_NotSaved, {.flags = kFieldPublic | kFieldNotSerialized})
        .Field("m_Renamed", &Mover::m_Renamed,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), Attr<FormerlySerializedAsAttribute>(NewString("m_Old"))}})
        .Field("updates", &Mover::updates, {.flags = kFieldPublic | kFieldInitOnly})
        .StaticField("s_Instances", &Mover::s_Instances)
        .StaticField("s_Label", &Mover::s_Label)
        .StaticField("kLimit", &Mover::kLimit)
        .StaticConstructor<&Mover::cctor>()
        .Constructor<&Mover::ctor>()
        .Method<&Mover::Update>("Update")
        .Method<&Mover::Add>("Add")
        .Method<&Mover::Twice>("Twice")
        .Method<&Mover::Scale>("Scale")
        .Method<&Mover::IsFast>("IsFast")
        .Method<&Mover::Offset>("Offset")
        .Method<&Mover::Describe>("Describe")
        .Method<&Mover::Grow>("Grow")
        .Method<&Mover::Swap>("Swap")
        .Method<&Mover::Rename>("Rename")
        .Method<&Mover::Fail>("Fail")
        .Method<&Mover::Relay>("Relay")
        .Method<&Mover::FailWithResult>("FailWithResult")
        .Method<&Mover::NativeFailure>("NativeFailure")
        .AbstractMethod<void()>("NotCompiled", {.flags = kMethodPublic})
        .Build();
    ClassBuilder<FastMover>(image, "", "FastMover").Parent<Mover>().Field("boost", &FastMover::boost).Build();

    using PickOne = int32_t (SearchBase::*)(int32_t);
    // Speak must carry the virtual flag here and in SearchDerived; the builder is given it
    // explicitly in both places.
    ClassBuilder<SearchBase>(image, "Search", "SearchBase")
        .Method<&SearchBase::Shared>("Shared")
        .Method<static_cast<PickOne>(&SearchBase::Pick)>("Pick")
        .Method<&SearchBase::OnlyInBase>("OnlyInBase")
        .Method<&SearchBase::Speak>("Speak", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
    using PickNone = int32_t (*)();
    using PickTwo = int32_t (SearchDerived::*)(int32_t, int32_t);
    // The casts choose between the two Pick overloads, one a static function and one a member,
    // since the bare name is ambiguous. Get is entered twice under one name: as a generic
    // definition without a body and as its instance for Mover.
    ClassBuilder<SearchDerived>(image, "Search", "SearchDerived")
        .Parent<SearchBase>()
        .GenericMethodDefinition<Ref<System::String>()>("Get")
        .Method<static_cast<PickNone>(&SearchDerived::Pick)>("Pick")
        .Method<static_cast<PickTwo>(&SearchDerived::Pick)>("Pick")
        .Method<&SearchDerived::Get<Mover>>("Get")
        .Method<&SearchDerived::Speak>("Speak", {.flags = kMethodPublic | kMethodVirtual})
        .Build();

    ClassBuilder<Counted>(image, "", "Counted").Field("value", &Counted::value).StaticConstructor<&Counted::cctor>().Build();
    ClassBuilder<Exploding>(image, "", "Exploding")
        .Field("value", &Exploding::value)
        .StaticConstructor<&Exploding::cctor>()
        .Method<&Exploding::Value>("Value")
        .Build();
    ClassBuilder<LateStatics>(image, "", "LateStatics").StaticConstructor<&LateStatics::cctor>().Method<&LateStatics::Runs>("Runs").Build();

    // The interface has no C++ class, so the class returned by Build is kept and passed to
    // Implements. Greeter offers a Greet with the same name and signature.
    Class* greeting = InterfaceBuilder(image, "", "IGreeting").Method<Ref<System::String>()>("Greet").Build();
    ClassBuilder<Greeter>(image, "", "Greeter").Implements(greeting).Method<&Greeter::Greet>("Greet").Build();
}

// Returns false if the domain does not start or the game image does not open.
inline bool StartTestRuntime()
{
    if (Durnex::Start("Test Domain") == nullptr)
        return false;
    // Both declarations come before the open: building the game image opens the engine image by
    // its name.
    Durnex::DeclareImage("OrvelEngine.dll", RegisterEngineImage);
    Durnex::DeclareImage("GameScripts.dll", RegisterGameImage);
    // Opens by a path although the image was declared under its bare file name, so success also
    // depends on the runtime matching the two.
    return Durnex::OpenImage("Data/Managed/GameScripts.dll") != nullptr;
}
} // namespace TestScripts
