// The engine's script image at the player's start-up: its classes are found,
// and the native bodies of their script calls are registered under their
// manifest names and reached through the script classes.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptEvent.h"
#include "ScriptAPI/SocialRecords.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"
#include "ScriptAPI/Vector3.h"

namespace EngineImageTests
{
using OrvelEngine::Bounds;
using OrvelEngine::Matrix4x4;
using OrvelEngine::Quaternion;
using OrvelEngine::Ray;
using OrvelEngine::Vector3;

namespace
{
// The manifest names whose native bodies are not built yet. Each change that
// builds bodies takes their names out; a name may never come back.
const std::vector<const char*> kStillUnbound = {
#include "ScriptAPI/Tests/UnboundScriptCalls.inc"
};

// Script classes whose calls have native bodies but no class in the script
// API yet.
const std::vector<const char*> kClassesWithoutScriptClass = {};
// Bound calls of a class the script API has, which no wrapper makes yet.
const std::vector<const char*> kCallsWithoutWrapper = {};

// These names are looked up directly in the OrvelEngine namespace and also matched against the
// log, so a class of a nested namespace such as OrvelEngine.SocialPlatforms can't be listed here.
const char* const kMathClasses[] = {"Mathf", "Vector2", "Vector3", "Vector4", "Quaternion", "Matrix4x4", "Color",
                                    "Color32", "Rect", "Bounds", "Ray", "PlaneEquation"};

// Names are written as the manifest has them, without a parameter list. A name added here is held
// to three checks in two tests: it is in the manifest, it resolves to a native body, and it is
// absent from kStillUnbound.
const char* const kMathCalls[] = {
    "OrvelEngine.Vector3::INTERNAL_CALL_Slerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "OrvelEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Slerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Inverse",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "OrvelEngine.Matrix4x4::get_isIdentity",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "OrvelEngine.Matrix4x4::Ortho",
    "OrvelEngine.Matrix4x4::Perspective",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
};

// What the registration logs when it refuses a class or a member (a member
// type without a class, a member or class given twice, a parent not
// registered yet, a member without a name).
const char* const kRegistrationErrors[] = {"which has no script class", "is registered twice", "is already registered",
                                           "is not registered", "has no name"};

// Members whose types are classes registered after (or around) the class
// that declares them, or a plain System::Object*: each is there with these
// parameter and return classes.
struct ExpectedMethod
{
    const char* nameSpace;
    const char* className;
    const char* method;
    // The text is compared whole, so an entry needs the exact spelling: no space after a comma,
    // "&" after a by-ref parameter, "[]" after an array's element and the backtick count in a
    // generic name.
    const char* signature; // "Return(Param,Param)", as TypeName writes them
};
const ExpectedMethod kCrossReferencingMethods[] = {
    {"OrvelEngine", "Object", "Equals", "System.Boolean(System.Object)"},
    {"OrvelEngine", "DefaultArgumentAttribute", "Equals", "System.Boolean(System.Object)"},
    {"OrvelEngine", "SerializedListener", "BuildCall", "OrvelEngine.ListenerCallBase(OrvelEngine.ScriptEventBase)"},
    {"OrvelEngine", "SerializedListenerGroup", "BuildRuntimeCalls",
     "System.Void(OrvelEngine.ListenerInvocationList,OrvelEngine.ScriptEventBase)"},
    {"OrvelEngine", "Collider", "Internal_Raycast",
     "System.Boolean(OrvelEngine.Collider,OrvelEngine.Ray,OrvelEngine.RaycastHit&,System.Single)"},
    {"OrvelEngine", "Collider", "Raycast", "System.Boolean(OrvelEngine.Ray,OrvelEngine.RaycastHit&,System.Single)"},
    {"OrvelEngine", "CanvasRenderer", "SubmitVertexList", "System.Void(System.Collections.Generic.List`1<OrvelEngine.UIVertex>)"},
    {"OrvelEngine", "CanvasRenderer", "SubmitVertexArray", "System.Void(OrvelEngine.UIVertex[],System.Int32)"},
    {"OrvelEngine", "GUI", "TextFieldTouchEvents",
     "System.Void(OrvelEngine.Rect,System.Int32,OrvelEngine.GUIContent,System.Boolean,System.Int32,OrvelEngine.GUIStyle,"
     "System.String,System.Char,OrvelEngine.TextEditState)"},
    {"OrvelEngine.SocialPlatforms", "ISocialLeaderboard", "get_range", "OrvelEngine.SocialPlatforms.SocialRange()"},
    {"OrvelEngine.SocialPlatforms", "ISocialLeaderboard", "set_range", "System.Void(OrvelEngine.SocialPlatforms.SocialRange)"},
    {"OrvelEngine.SocialPlatforms", "ISocialLeaderboard", "get_localUserScore", "OrvelEngine.SocialPlatforms.SocialScore()"},
};

std::string TypeText(const Durnex::Type* type)
{
    // The name is copied into a std::string before the buffer is freed, because the text outlives
    // it. A type without a name becomes "(null)", so a signature that holds one can still be
    // compared and printed.
    char* name = Durnex::TypeName(type);
    std::string text = name != nullptr ? name : "(null)";
    Durnex::Free(name);
    return text;
}

std::string SignatureOf(const Durnex::Method* method)
{
    // The return type comes first and a comma goes before each parameter but the first. Collider's
    // Raycast gives "System.Boolean(OrvelEngine.Ray,OrvelEngine.RaycastHit&,System.Single)", and a
    // method without parameters ends in "()", as get_range does.
    std::string text = TypeText(Durnex::MethodReturnType(method)) + "(";
    for (int32_t i = 0; i < Durnex::MethodParamCount(method); ++i)
        text += (i > 0 ? "," : "") + TypeText(Durnex::MethodParamType(method, i));
    return text + ")";
}

// The class is the one its image registered under its name (not one begun
// and then refused, nor a stand-in); arrays and generic instances by their
// element and type arguments.
bool IsRegisteredClass(Durnex::Class* klass)
{
    // A type for which no class could be found counts as unregistered, so the caller's expectation
    // fails instead of the queries below running on null.
    if (klass == nullptr)
        return false;
    // An array is judged by its element alone, and the recursion carries on through arrays of
    // arrays. For SubmitVertexArray, UIVertex[] passes exactly when UIVertex does.
    if (Durnex::Class* element = Durnex::ArrayElementClass(klass))
        return IsRegisteredClass(element);
    // For List`1<UIVertex> the argument UIVertex is checked first and then List`1 itself, which
    // falls through to the lookup by name. The recursion ends because it relies on
    // GenericDefinitionOf giving null for a definition.
    if (Durnex::GenericDefinitionOf(klass) != nullptr)
    {
        for (int32_t i = 0; i < Durnex::GenericArgumentCount(klass); ++i)
        {
            if (!IsRegisteredClass(Durnex::GenericArgument(klass, i)))
                return false;
        }
        return IsRegisteredClass(Durnex::GenericDefinitionOf(klass));
    }
    // The search runs in the class's own image, so System.Boolean can pass as well as a class of
    // OrvelEngine.dll. The comparison is by address, because two class objects with equal names
    // would look the same in any text.
    return Durnex::FindClass(Durnex::ClassImage(klass), Durnex::ClassNamespace(klass), Durnex::ClassName(klass)) == klass;
}

// The declared method of that name whose signature is the expected one.
Durnex::Method* DeclaredMethod(Durnex::Class* klass, const char* name, const std::string& signature,
                               std::vector<std::string>& seen)
{
    // The cursor carries the place in the method list from one call to the next, so it has to
    // start at zero and stay untouched in the loop. A null method marks the end.
    int32_t cursor = 0;
    while (Durnex::Method* method = Durnex::ClassMethods(klass, &cursor))
    {
        if (std::string(Durnex::MethodName(method)) != name)
            continue;
        // The signature is noted before it is compared, so when nothing matches the caller can
        // show which overloads the class does declare under that name. The vector is only appended
        // to; callers pass an empty one for each search.
        seen.push_back(SignatureOf(method));
        if (seen.back() == signature)
            return method;
    }
    return nullptr;
}

// This adds nothing to the fixture and only gives the tests below their own suite name. Engine
// start and stop come from the fixture's SetUp and TearDown, so each test begins with a freshly
// started engine.
class EngineImageStartupTest : public EngineImageTest::EngineImageFixture
{
};
} // namespace

// The image's registration refuses nothing: every member's types have their
// classes when the member is added, whatever order the classes come in.
TEST_F(EngineImageStartupTest, RegisteringTheEngineImageRefusesNoClassOrMember)
{
    // Without this check, a start-up that never opened the image would log no refusals and the
    // test would pass for the wrong reason.
    ASSERT_NE(Durnex::FindOpenImage("OrvelEngine.dll"), nullptr);
    std::vector<std::string> refusals;
    // The fixture begins its capture before it starts the engine, so errors logged while the
    // classes are registered are in this list. A capture begun in the test body would miss them.
    for (const std::string& message : m_Log->Errors())
    {
        for (const char* text : kRegistrationErrors)
        {
            if (message.find(text) != std::string::npos)
            {
                refusals.push_back(message);
                // One message may contain more than one of the texts; leaving at the first match
                // lists it once, which keeps the count in the failure text right.
                break;
            }
        }
    }
    std::string listed;
    for (const std::string& refusal : refusals)
        listed += "\n  " + refusal;
    EXPECT_TRUE(refusals.empty()) << refusals.size() << " registration errors:" << listed;
}

TEST_F(EngineImageStartupTest, MembersThatNameLaterClassesOrPlainObjectsHaveTheirParameterClasses)
{
    Durnex::Image* image = Durnex::FindOpenImage("OrvelEngine.dll");
    ASSERT_NE(image, nullptr);
    for (const ExpectedMethod& expected : kCrossReferencingMethods)
    {
        const std::string where = std::string(expected.nameSpace) + "." + expected.className + "::" + expected.method;
        Durnex::Class* klass = Durnex::FindClass(image, expected.nameSpace, expected.className);
        if (klass == nullptr)
        {
            // A missing class fails the test but does not end it, so one run reports the problems
            // of the whole table.
            ADD_FAILURE() << where << ": the class is missing";
            continue;
        }
        std::vector<std::string> seen;
        Durnex::Method* method = DeclaredMethod(klass, expected.method, expected.signature, seen);
        if (method == nullptr)
        {
            // Listing what the class declares under the name tells a wrong parameter class apart
            // from a method that was never added: the first shows another signature, the second
            // shows "nothing".
            std::string others;
            for (const std::string& signature : seen)
                others += " " + signature;
            ADD_FAILURE() << where << " " << expected.signature << " is missing; the class declares under that name:"
                          << (others.empty() ? " nothing" : others);
            continue;
        }
        // The matching signature proves only the names. A class object that carries the right name
        // but is not the one its image holds would print the same text, so the return class and
        // each parameter class are checked by identity as well.
        EXPECT_TRUE(IsRegisteredClass(Durnex::TypeClass(Durnex::MethodReturnType(method)))) << where << " returns "
                                                                                               << SignatureOf(method);
        for (int32_t i = 0; i < Durnex::MethodParamCount(method); ++i)
            EXPECT_TRUE(IsRegisteredClass(Durnex::TypeClass(Durnex::MethodParamType(method, i))))
                << where << " parameter " << i << " of " << SignatureOf(method);
        // Interface members are abstract; the others have their bodies.
        EXPECT_EQ(Durnex::MethodHasCode(method), !Durnex::ClassIsInterface(klass)) << where;
    }
    // The plain System::Object* parameter is the root class itself.
    Durnex::Method* equals = Durnex::FindMethod(EngineClass("Object"), "Equals", 1, 0);
    ASSERT_NE(equals, nullptr);
    // The table has already matched this method by its text. Here the parameter's class must be
    // the very object that ClassOf gives for System::Object, and the parameter must not be by-ref.
    EXPECT_EQ(Durnex::TypeClass(Durnex::MethodParamType(equals, 0)), Durnex::ClassOf<System::Object>());
    EXPECT_FALSE(Durnex::TypeIsByRef(Durnex::MethodParamType(equals, 0)));
}

// Called as scripts call them, through the script methods.
TEST_F(EngineImageStartupTest, TheRecoveredMembersWorkWhenScriptsCallThem)
{
    namespace Social = OrvelEngine::SocialPlatforms;
    // An ASSERT inside this lambda leaves only the lambda, so the check of the raised exception
    // after it still runs. The lambda works as one script session: an exception that escapes it
    // comes back as RaisedBy's result.
    System::Exception* raised = RaisedBy([] {
        // DefaultArgumentAttribute.Equals(object): the same attribute class
        // with an equal value only.
        Durnex::Method* equals = Durnex::FindMethod(EngineClass("DefaultArgumentAttribute"), "Equals", 1, 0);
        ASSERT_NE(equals, nullptr);
        Durnex::Ref<OrvelEngine::DefaultArgumentAttribute> space =
            Durnex::New<OrvelEngine::DefaultArgumentAttribute>(Durnex::Ref<System::Object>(Durnex::NewString("Space.Self")));
        Durnex::Ref<OrvelEngine::DefaultArgumentAttribute> sameSpace =
            Durnex::New<OrvelEngine::DefaultArgumentAttribute>(Durnex::Ref<System::Object>(Durnex::NewString("Space.Self")));
        Durnex::Ref<OrvelEngine::DefaultArgumentAttribute> world =
            Durnex::New<OrvelEngine::DefaultArgumentAttribute>(Durnex::Ref<System::Object>(Durnex::NewString("Space.World")));
        // The second attribute is a different object with an equal value, so a comparison by
        // address would fail the first case. The bare string equals the value held inside the
        // attribute but is of another class, so it must be refused, and so must null.
        const std::pair<System::Object*, bool> cases[] = {
            {sameSpace.Get(), true}, {world.Get(), false}, {Durnex::NewString("Space.Self").Get(), false}, {nullptr, false}};
        for (const auto& [other, same] : cases)
        {
            // A reference argument goes into the array as the object pointer itself. A value type,
            // such as the SocialRange further down, is passed as the address of the value instead.
            void* arguments[] = {other};
            System::Object* exception = nullptr;
            System::Object* answer = Durnex::Invoke(equals, space.Get(), arguments, &exception);
            ASSERT_EQ(exception, nullptr);
            // The method returns a plain bool, which Invoke hands back as a boxed object, so it
            // has to be unboxed before the comparison.
            EXPECT_EQ(Durnex::Unbox<bool>(answer), same);
        }

        // ISocialLeaderboard's range and local score, through the interface.
        Durnex::Class* leaderboardInterface =
            Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine.SocialPlatforms", "ISocialLeaderboard");
        ASSERT_NE(leaderboardInterface, nullptr);
        Durnex::Ref<Social::SocialLeaderboard> board = Durnex::New<Social::SocialLeaderboard>();
        ASSERT_TRUE(Durnex::IsInstance(board.Get(), leaderboardInterface));
        System::Object* exception = nullptr;
        // The three methods are taken from the interface, where they have no code of their own.
        // Invoke therefore has to find the bodies in the board's class, which is the path a script
        // takes when it holds only the interface.
        Durnex::Method* getRange = Durnex::FindMethod(leaderboardInterface, "get_range", 0, 0);
        Durnex::Method* setRange = Durnex::FindMethod(leaderboardInterface, "set_range", 1, 0);
        Durnex::Method* getScore = Durnex::FindMethod(leaderboardInterface, "get_localUserScore", 0, 0);
        ASSERT_TRUE(getRange != nullptr && setRange != nullptr && getScore != nullptr);
        const Social::SocialRange first = Durnex::Unbox<Social::SocialRange>(Durnex::Invoke(getRange, board.Get(), nullptr, &exception));
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(first.from, 1) << "a new leaderboard asks for scores 1 to 10";
        EXPECT_EQ(first.count, 10);
        // Both numbers differ from the starting 1 and 10, so a setter that did nothing would be
        // noticed. The result is read from the field, not through the getter, so the two accessors
        // can't hide each other's mistakes.
        Social::SocialRange wider{5, 50};
        void* rangeArgument[] = {&wider};
        Durnex::Invoke(setRange, board.Get(), rangeArgument, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(board->m_Range.from, 5);
        EXPECT_EQ(board->m_Range.count, 50);
        System::Object* score = Durnex::Invoke(getScore, board.Get(), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(score, nullptr);
        // The getter must hand out the object the board holds, not a copy with equal contents, so
        // the pointers are compared. The cast brings the field's pointer to the same base type
        // first.
        EXPECT_EQ(score, static_cast<System::Object*>(board->m_LocalUserScore.Get()));
        EXPECT_EQ(Durnex::ObjectClass(score), Durnex::ClassOf<Social::SocialScore>());

        // SerializedListener.BuildCall(event): no call for a null event.
        Durnex::Method* buildCall = Durnex::FindMethod(EngineClass("SerializedListener"), "BuildCall", 1, 0);
        ASSERT_NE(buildCall, nullptr);
        Durnex::Ref<OrvelEngine::SerializedListener> listener = Durnex::New<OrvelEngine::SerializedListener>();
        // This is an argument array with one null entry. The getters above take no parameters and
        // pass no array at all; BuildCall takes one, so the array has to exist.
        void* noEvent[] = {nullptr};
        EXPECT_EQ(Durnex::Invoke(buildCall, listener.Get(), noEvent, &exception), nullptr);
        // A null answer alone would not show that the method ran to its end, so the exception slot
        // is checked too.
        EXPECT_EQ(exception, nullptr);
    });
    EXPECT_EQ(raised, nullptr) << (raised != nullptr ? ClassNameOf(raised) + ": " + StringToUtf8(raised->get_Message()) : "");
}

TEST_F(EngineImageStartupTest, TheManagerOpensTheEngineImageAndFindsEveryMathClass)
{
    for (const char* name : kMathClasses)
        EXPECT_NE(EngineClass(name), nullptr) << name;
    for (const std::string& message : m_Log->Messages())
    {
        for (const char* name : kMathClasses)
        {
            // The text for Color is also the start of the text for Color32. The match therefore
            // asks for the end of the message, a line break or a space right after the name: a
            // message about Color32 has a '3' there and does not count against Color.
            const std::string missing = std::string("Unable to find type [OrvelEngine.dll]OrvelEngine.") + name;
            EXPECT_FALSE(message.size() >= missing.size() && message.compare(0, missing.size(), missing) == 0 &&
                         (message.size() == missing.size() || message[missing.size()] == '\n' || message[missing.size()] == ' '))
                << message;
        }
    }
    // The value's own fields come on top of 16 bytes in both checks. Sixteen floats of four bytes
    // make 64, so 80 is expected for Matrix4x4, and Color32's four bytes give 20. A field added or
    // widened in either class shows up here.
    EXPECT_EQ(Durnex::ClassInstanceSize(EngineClass("Matrix4x4")), 16 + 64);
    EXPECT_EQ(Durnex::ClassInstanceSize(EngineClass("Color32")), 16 + 4);
}

TEST_F(EngineImageStartupTest, EveryMathCallIsRegisteredUnderItsManifestName)
{
    for (const char* name : kMathCalls)
    {
        // Index 0 is a valid place in the manifest, hence "at least 0". The index shows only that
        // the name is known; the line after it shows that a native body is registered for it.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(EngineImageStartupTest, TheUnregisteredManifestNamesOnlyShrink)
{
    // The test compares two sets in both directions, the names written in the list and the
    // manifest names that resolve to nothing now, so the list has to match the present state
    // exactly.
    const std::set<std::string> listed(std::begin(kStillUnbound), std::end(kStillUnbound));
    std::vector<std::string> unboundNow;
    for (const char* name : InternalCallManifestNames())
    {
        if (ResolveInternalCallEntry(name) == nullptr)
            unboundNow.push_back(name);
    }
    // A name that is unbound now but not listed had a body before, or is new in the manifest and
    // has none yet. Either way it fails until a body is registered.
    for (const std::string& name : unboundNow)
        EXPECT_TRUE(listed.count(name) != 0) << name << " lost its native body";
    // The reverse direction catches stale entries. A listed name also fails here when the manifest
    // no longer has it, because unboundNow is built from manifest names alone.
    for (const std::string& name : listed)
        EXPECT_TRUE(std::find(unboundNow.begin(), unboundNow.end(), name) != unboundNow.end())
            << name << " is bound now: take it out of UnboundScriptCalls.inc";
    for (const char* name : kMathCalls)
        EXPECT_EQ(listed.count(name), 0u) << name;
}

// Each manifest call with a native body, resolved once as every wrapper of
// the script API that makes it does: a wrapper whose signature is not its
// body's fails here, whether or not a test calls it.
TEST_F(EngineImageStartupTest, EveryBoundManifestCallResolvesWithItsWrappersSignature)
{
    std::map<std::string, std::vector<ScriptCallSite::Declaration>> wrappersByName;
    for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
    {
        // A lookup name may carry a parameter list, while the manifest name has none, so the text
        // is cut at the first '('. Without one, find gives npos and substr keeps the whole name.
        // Several wrappers may share one name, hence the vector.
        const std::string lookup(wrapper.lookupName);
        wrappersByName[lookup.substr(0, lookup.find('('))].push_back(wrapper);
    }
    size_t checked = 0;
    std::vector<std::string> withoutWrapper;
    for (const char* name : InternalCallManifestNames())
    {
        // Calls without a body are passed over here; the test of the unregistered names accounts
        // for them.
        const InternalCallBody body = FindInternalCallBody(name);
        if (body.function == nullptr)
            continue;
        const auto wrappers = wrappersByName.find(name);
        if (wrappers == wrappersByName.end())
        {
            // Missing wrappers are only collected here and judged after the loop, where the two
            // exception lists decide whether they are allowed.
            withoutWrapper.push_back(name);
            continue;
        }
        for (const ScriptCallSite::Declaration& wrapper : wrappers->second)
        {
            // A new capture for each wrapper means that an error found below belongs to this
            // wrapper and not to an earlier one.
            const TestSupport::LogCapture refusal;
            EXPECT_EQ(FindScriptCallEntry(wrapper.lookupName, wrapper.signature), body.function)
                << wrapper.lookupName << ": the body is " << body.signature->text << ", the wrapper calls "
                << wrapper.signature->text;
            EXPECT_EQ(refusal.Errors().size(), 0u) << wrapper.lookupName;
            ++checked;
        }
    }
    // Only the classes the script API has no class for yet may have bound
    // calls without a wrapper here; the game makes those calls itself.
    for (const std::string& name : withoutWrapper)
    {
        // For "OrvelEngine.Quaternion::INTERNAL_CALL_Slerp" this gives "OrvelEngine.Quaternion",
        // the form in which the class list has to be written. Both lists are empty at present, so
        // a single bound name without a wrapper fails the test.
        const std::string className = name.substr(0, name.find("::"));
        const bool classWaits = std::find(std::begin(kClassesWithoutScriptClass), std::end(kClassesWithoutScriptClass),
                                          className) != std::end(kClassesWithoutScriptClass);
        const bool callWaits = std::find(std::begin(kCallsWithoutWrapper), std::end(kCallsWithoutWrapper), name) !=
                               std::end(kCallsWithoutWrapper);
        EXPECT_TRUE(classWaits || callWaits) << name << " is bound but no wrapper of the script API makes it";
    }
    // From here on the lists themselves are checked: an entry that has gained a wrapper must be
    // taken out, or it would go on excusing a gap that no longer exists.
    for (const char* name : kCallsWithoutWrapper)
        EXPECT_EQ(wrappersByName.count(name), 0u) << name << " has a wrapper now: take it out of kCallsWithoutWrapper";
    for (const char* className : kClassesWithoutScriptClass)
    {
        // The "::" belongs to the prefix, so that an entry for OrvelEngine.Color would not match
        // the calls of OrvelEngine.Color32.
        const std::string prefix = std::string(className) + "::";
        EXPECT_TRUE(std::none_of(wrappersByName.begin(), wrappersByName.end(),
                                 [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; }))
            << className << " has wrappers now: take it out of kClassesWithoutScriptClass";
    }
    // If the names of wrappers and manifest stopped meeting, the loop would compare nothing; the
    // count keeps that from looking like success.
    EXPECT_GT(checked, 0u);
}

// One call through each script class member that makes a script call; each
// reaches its native body (no missing-method exception) and gives its value.
TEST_F(EngineImageStartupTest, EachMathCallIsReachedFromScriptCode)
{
    System::Exception* raised = RaisedBy([] {
        // Halfway between the x and y axes lies 45 degrees, so x is cos 45 = 0.7071. The
        // quaternions below hold the sine of half their angle: 90 degrees about z again gives sin
        // 45 in z.
        const Vector3 v = Vector3::SphericalInterpolate(Vector3{1, 0, 0}, Vector3{0, 1, 0}, 0.5F);
        EXPECT_NEAR(v.x, 0.70710677F, 1e-6F);
        const Quaternion q = Quaternion::FromAngleAxis(90.0F, Vector3{0, 0, 1});
        EXPECT_NEAR(q.z, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::LookAlong(Vector3{1, 0, 0}).y, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::SphericalInterpolate(Quaternion::get_identityRotation(), q, 1.0F).z, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::SphericalInterpolateUnclamped(Quaternion::get_identityRotation(), q, 1.0F).z, 0.70710677F, 1e-6F);
        // The expected x is -1, the bare sign change of the vector part. Dividing by the squared
        // length 1 + 4 + 9 + 16 = 30 would give -1/30, so the body is held to not normalizing its
        // input.
        EXPECT_EQ(Quaternion::InverseOf(Quaternion{1, 2, 3, 4}).x, -1.0F);
        EXPECT_NEAR(Quaternion::FromEulerDegrees(0, 0, 180).get_eulerDegrees().z, 180.0F, 1e-3F);
        // Powers of two have exact reciprocals in floats, so the inverses 1/4 and 1/8 can be
        // compared with EXPECT_EQ instead of a tolerance.
        const Matrix4x4 scale = Matrix4x4::ScalingMatrix(Vector3{2, 4, 8});
        EXPECT_EQ(Matrix4x4::InverseOf(scale).e11, 0.25F);
        Matrix4x4 inverse{};
        EXPECT_TRUE(Matrix4x4::TryInvert(scale, inverse));
        EXPECT_EQ(inverse.e22, 0.125F);
        // Only one element off the diagonal is set, so the transpose has to move it from row 0,
        // column 1 to row 1, column 0; a body that returned its input would leave e10 at zero.
        Matrix4x4 shear = Matrix4x4::get_identityMatrix();
        shear.e01 = 3.0F;
        EXPECT_EQ(Matrix4x4::TransposeOf(shear).e10, 3.0F);
        EXPECT_TRUE(Matrix4x4::get_identityMatrix().get_isIdentity());
        EXPECT_EQ(Matrix4x4::PositionRotationScale(Vector3{5, 6, 7}, Quaternion::get_identityRotation(), Vector3{1, 1, 1}).e13, 6.0F);
        EXPECT_EQ(Matrix4x4::Ortho(-1, 1, -1, 1, -1, 1).e22, -1.0F);
        EXPECT_EQ(Matrix4x4::Perspective(90, 1, 1, 3).e32, -1.0F);
        // The second vector is the full size, so the box reaches from -1 to 1 on each axis. The
        // point (1, 1, 1) is a corner and still counts as inside, the point at x = 3 is 2 away and
        // gives 4 squared, and the ray from x = -5 meets the face at x = -1 after 4.
        const Bounds box = Bounds::Make(Vector3{0, 0, 0}, Vector3{2, 2, 2});
        EXPECT_TRUE(box.ContainsPoint(Vector3{1, 1, 1}));
        EXPECT_EQ(box.DistanceSquaredTo(Vector3{3, 0, 0}), 4.0F);
        float distance = 0.0F;
        EXPECT_TRUE(box.IntersectsRay(Ray::Make(Vector3{-5, 0, 0}, Vector3{1, 0, 0}), distance));
        EXPECT_EQ(distance, 4.0F);
    });
    EXPECT_EQ(raised, nullptr) << (raised != nullptr ? ClassNameOf(raised) + ": " + StringToUtf8(raised->get_Message()) : "");
}

// The script methods of the calls are registered too: reflection reaches the
// native body through the class's own INTERNAL_CALL_ method.
TEST_F(EngineImageStartupTest, TheInternalCallMethodsAreScriptMethodsOfTheirClasses)
{
    // The lookup goes by name and parameter count, and the 2 stands for angle and axis.
    Durnex::Method* method = Durnex::FindMethod(EngineClass("Quaternion"), "INTERNAL_CALL_AngleAxis", 2, 0);
    ASSERT_NE(method, nullptr);
    float angle = 90.0F;
    // The axis has length 2 on purpose. With 90 degrees, y must be sin 45 = 0.7071, which holds
    // only if the body normalizes the axis; used as it is, it would give 1.414.
    Vector3 axis{0, 2, 0};
    void* arguments[] = {&angle, &axis};
    System::Object* exception = nullptr;
    // The method is static, so there is no target object. Both arguments are value types and are
    // passed by address, and the returned quaternion arrives boxed.
    System::Object* boxed = Durnex::Invoke(method, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    const Quaternion q = Durnex::Unbox<Quaternion>(boxed);
    EXPECT_NEAR(q.y, std::sin(3.1415927F / 4.0F), 1e-6F);
    EXPECT_NEAR(q.w, std::cos(3.1415927F / 4.0F), 1e-6F);
}
} // namespace EngineImageTests
