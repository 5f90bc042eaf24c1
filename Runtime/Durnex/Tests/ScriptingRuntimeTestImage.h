/*
 * Builds two script images for the runtime-interface tests and starts the runtime with them.
 * StartWithTestImages passes both register functions to the start call, then opens the images and
 * stores the engine one for the throwers. RuntimeInterfaceTest does this before each of its tests,
 * after which GameClass and EngineClass look classes up by name. The ClassBuilder chains name each
 * member by hand, so a member added to a type needs an entry in its chain too.
 */
#pragma once
// Script classes for the tests of the runtime interface: an engine image
// ("OrvelEngine.dll") with the engine object layout and OrvelException, and
// a game image ("GameScripts.dll") with script code that calls the throwers
// the way internal calls do, method-search classes, constructors and enums.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogLineRecorder.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace ScriptingRuntimeTest
{
using Durnex::Ref;

class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

class Component : public EngineObject
{
};

class Transform : public Component
{
};

class OrvelException : public System::Exception
{
};

// Parents are built before the classes that name them: Object, then Component, then Transform.
// EngineObject is registered as Object, so lookups must use that name and not the C++ one.
inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
        .Build();
    ClassBuilder<Component>(image, "OrvelEngine", "Component").Parent<EngineObject>().Build();
    ClassBuilder<Transform>(image, "OrvelEngine", "Transform").Parent<Component>().Build();
    ClassBuilder<OrvelException>(image, "OrvelEngine", "OrvelException").Parent(ClassOf<System::Exception>()).Build();
}

// Which thrower the probe calls.
enum ThrowerKind : int32_t
{
    // Values count up from 0, so kThrowRequireNonNull is 6. Raise takes the kind as a plain
    // int32_t, so callers that pass numbers depend on this order.
    kThrowArgument,
    kThrowNullReference,
    kThrowSecurity,
    kThrowOrvel,
    kThrowByName,
    kThrowForObject,
    kThrowRequireNonNull,
};

// Raise adds one after converting the message and before throwing, so a higher count shows that
// the native code was reached. SetUp does not reset it.
inline int32_t g_StateBeforeThrow = 0;

// Native code called from script code, as an internal call is.
class ThrowProbe : public System::Object
{
public:
    static void Raise(int32_t kind, Ref<System::String> message)
    {
        const EngineString text = ScriptStringToUtf8(message.Get());
        ++g_StateBeforeThrow;
        // No case has a break: each thrower has to leave by exception, and one that returned would
        // run on into the next case.
        switch (kind)
        {
        case kThrowArgument: ThrowArgumentException("%s", text.c_str());
        case kThrowNullReference: ThrowNullReferenceException("%s", text.c_str());
        case kThrowSecurity: ThrowSecurityException("%s", text.c_str());
        case kThrowOrvel: ThrowOrvelException("%s", text.c_str());
        case kThrowByName: ThrowScriptException("System", "InvalidOperationException", "%s", text.c_str());
        // Passes the string object itself as the subject of the exception, not its converted text.
        case kThrowForObject: ThrowNullReferenceForObject(message.Get());
        // kThrowRequireNonNull has no case of its own and lands here, as does a kind outside the
        // enum.
        default: RequireNonNull(static_cast<void*>(nullptr));
        }
    }
    // Formats with arguments rather than passing a finished text.
    static void RaiseFormatted(int32_t number, Ref<System::String> word)
    {
        // The temporary string lives until the whole call expression ends, so its pointer stays
        // valid while the message is formatted. 3 and "even" give "value 3 is not even".
        ThrowArgumentException("value %d is not %s", number, ScriptStringToUtf8(word.Get()).c_str());
    }
    static int32_t Require(bool giveNull)
    {
        int32_t value = 5;
        // With giveNull false this copies out 5 before value goes out of scope. With true, the
        // dereference relies on RequireNonNull not returning.
        return *RequireNonNull(giveNull ? nullptr : &value);
    }
    static int32_t MakeArray(int32_t length)
    {
        return ScriptArrayLength(NewScriptArray(Durnex::ClassOf<int32_t>(), length));
    }
};

// Script code making a string through the bridge.
class StringProbe : public System::Object
{
public:
    // Lengths past the four units are refused before any unit is read; a
    // null string (which script code is never given) counts -1.
    static int32_t MakeString(int32_t length)
    {
        static const char16_t kUnits[] = {u'a', u'b', u'c', u'd'};
        ScriptingStringPtr made = NewScriptStringFromUtf16(kUnits, length);
        return made != nullptr ? Durnex::StringLength(made) : -1;
    }
};

// Method search: overloads, statics, a generic definition, a base-only method.
class SearchBase : public System::Object
{
public:
    static int32_t Shared() { return 1; }
    int32_t Pick(int32_t a) { return a; }
    int32_t OnlyInBase() { return 2; }
};

// In C++ these two Pick overloads hide the one-argument Pick of the base, which is registered on
// SearchBase only. A search for one argument therefore has to go on to the parent.
class SearchDerived : public SearchBase
{
public:
    static int32_t Pick() { return 3; }
    int32_t Pick(int32_t a, int32_t b) { return a + b; }
    // Built is declared further down. That works because the body is instantiated only where
    // RegisterGameImage names Get<Built>.
    template<class T>
    Ref<System::String> Get() { return Durnex::NewString(ScriptClassName(Durnex::ClassOf<T>())); }
};

class Built : public System::Object
{
public:
    int32_t value;
    void ctor() { value = 7; }
};

class BadBuilt : public System::Object
{
public:
    int32_t value;
    void ctor()
    {
        // Written before the throw, so the field already holds 1 when the constructor fails.
        value = 1;
        Durnex::ThrowInvalidOperationException("constructor refused");
    }
};

// Raised before cctor throws, so failed runs count too and a second run would show as 2.
inline int g_ExplodingRuns = 0;
class Exploding : public System::Object
{
public:
    static void cctor()
    {
        ++g_ExplodingRuns;
        Durnex::ThrowInvalidOperationException("static constructor failed");
    }
};

// The 64-bit underlying type makes a Mode field 8 bytes wide, so code reading it as a 32-bit
// integer would take only half of it.
enum class Mode : int64_t
{
    Off = 0,
    On = 1,
};

struct Point
{
    float x, y, z;
};

// Mixes an enum, an integer, a struct held by value and a reference. Counted from mode, count lies
// at 8, point at 12 and label at 24, so reordering members moves the offsets.
class Holder : public System::Object
{
public:
    Mode mode;
    int32_t count;
    Point point;
    Ref<System::String> label;
};

inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<ThrowProbe>(image, "", "ThrowProbe")
        .Method<&ThrowProbe::Raise>("Raise")
        .Method<&ThrowProbe::RaiseFormatted>("RaiseFormatted")
        .Method<&ThrowProbe::Require>("Require")
        .Method<&ThrowProbe::MakeArray>("MakeArray")
        .Build();
    ClassBuilder<StringProbe>(image, "", "StringProbe").Method<&StringProbe::MakeString>("MakeString").Build();

    using PickOne = int32_t (SearchBase::*)(int32_t);
    ClassBuilder<SearchBase>(image, "Search", "SearchBase")
        .Method<&SearchBase::Shared>("Shared")
        .Method<static_cast<PickOne>(&SearchBase::Pick)>("Pick")
        .Method<&SearchBase::OnlyInBase>("OnlyInBase")
        .Build();
    using PickNone = int32_t (*)();
    using PickTwo = int32_t (SearchDerived::*)(int32_t, int32_t);
    // Get is registered twice, as the generic definition and as the concrete Get<Built>, so the
    // name alone does not identify one method. The casts each select one Pick overload, because
    // the bare name is ambiguous.
    ClassBuilder<SearchDerived>(image, "Search", "SearchDerived")
        .Parent<SearchBase>()
        .GenericMethodDefinition<Ref<System::String>()>("Get")
        .Method<static_cast<PickNone>(&SearchDerived::Pick)>("Pick")
        .Method<static_cast<PickTwo>(&SearchDerived::Pick)>("Pick")
        .Method<&SearchDerived::Get<Built>>("Get")
        .Build();

    ClassBuilder<Built>(image, "", "Built").Field("value", &Built::value).Constructor<&Built::ctor>().Build();
    ClassBuilder<BadBuilt>(image, "", "BadBuilt").Field("value", &BadBuilt::value).Constructor<&BadBuilt::ctor>().Build();
    ClassBuilder<Exploding>(image, "", "Exploding").StaticConstructor<&Exploding::cctor>().Build();
    ClassBuilder<Mode>(image, "", "Mode").Value("Off", Mode::Off).Value("On", Mode::On).Build();
    ClassBuilder<Point>(image, "", "Point").Field("x", &Point::x).Field("y", &Point::y).Field("z", &Point::z).Build();
    ClassBuilder<Holder>(image, "", "Holder")
        .Field("mode", &Holder::mode)
        .Field("count", &Holder::count, {.flags = kFieldPrivate})
        .Field("point", &Holder::point)
        .Field("label", &Holder::label)
        .Build();
}

// Starts the runtime with both images open and the engine image known to
// the throwers.
inline bool StartWithTestImages()
{
    if (!DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", RegisterEngineImage}, {"GameScripts.dll", RegisterGameImage}}))
        return false;
    ScriptImage game = OpenScriptImage("GameScripts.dll");
    SetEngineScriptImage(OpenScriptImage("OrvelEngine.dll"));
    // Reads the engine image back through the getter, so true also means that it was stored.
    return game != nullptr && GetEngineScriptImage() != nullptr;
}

inline ScriptClass GameClass(const char* nameSpace, const char* name)
{
    return FindScriptClassInImage(OpenScriptImage("GameScripts.dll"), nameSpace, name);
}

inline ScriptClass EngineClass(const char* name)
{
    // The namespace is fixed, so EngineClass("Object") finds the class built from EngineObject.
    return FindScriptClassInImage(OpenScriptImage("OrvelEngine.dll"), "OrvelEngine", name);
}

using TestSupport::CountLogged;
using TestSupport::LoggedLine;
using TestSupport::LoggedLines;
using TestSupport::RecordLogLine;

// The runtime with the test images, and every log line recorded.
class RuntimeInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogHandlers();
        AddLogHandler(RecordLogLine);
        ASSERT_TRUE(StartWithTestImages());
        // Drops what start-up logged, so a test counts only its own lines. A failed start returns
        // at the assertion above and keeps them.
        LoggedLines().clear();
    }
    void TearDown() override
    {
        // Handlers go first, so lines logged during shutdown are not recorded. GoogleTest runs
        // TearDown even when an assertion in SetUp failed.
        ClearLogHandlers();
        ShutdownEngine();
    }
};
} // namespace ScriptingRuntimeTest
