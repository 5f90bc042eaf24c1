/*
 * Builds script classes whose methods append to one shared call log, and a fixture that puts them
 * on game objects and reads the log back. Registration callbacks create the classes when their
 * image is opened, all over one native receiver type, so the registered names and signatures
 * decide which messages a class answers. A call made on a component lands in the log under its
 * instance id, and tests filter by that id. The log and the destroy hook are process-wide, so the
 * fixture resets them for each test.
 */
#pragma once
// Script classes that record the calls made by name and the engine messages
// they receive ("MessageScripts.dll", over the common engine image with a
// reflective fallback that records and raises), and a fixture that starts
// the engine with the message registry and a DurnexManager over both images.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"

namespace MessageTest
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

// Start-up declares the image by this name and ClassNamed finds it by the same name.
constexpr const char* kImageName = "MessageScripts.dll";

// One script call: the engine object it ran for, the method and what it got.
struct Call
{
    // It is 0 when the reflective fallback was handed no target.
    int32_t instanceId;
    std::string method;
    std::string text;
    // Integer and floating-point arguments both end up here as double. TakeInt(7) records text "7"
    // and number 7.0, while TakeFloat(0.5f) leaves the text empty and records 0.5. A float such as
    // 0.1f is widened as it is, so compare it with 0.1f and not with 0.1.
    double number;
};
inline std::vector<Call>& Calls()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header shares the log. Entries outlive a test's TearDown and are dropped
    // by the next SetUp.
    static std::vector<Call> s_Calls;
    return s_Calls;
}
// Run by DestroySelf with the caller's instance id: tests destroy here.
inline std::function<void(int32_t instanceId)>& OnDestroyRequest()
{
    // A hook usually captures locals of the test that set it, so it must not outlive that test.
    // The fixture empties it on both sides of a test.
    static std::function<void(int32_t)> s_Hook;
    return s_Hook;
}

// The three argument layouts have no fields because only their class identity matters: a base, a
// class derived from it and an unrelated one. Their script names are HitInfo, DerivedHit and
// OtherInfo, and those are what the log shows.
class HitLayout : public System::Object
{
};
class DerivedHitLayout : public HitLayout
{
};
class OtherLayout : public System::Object
{
};

inline std::string ClassNameOf(System::Object* object)
{
    // The class is the object's own, not the parameter's: a DerivedHit passed to TakeHit is
    // recorded as "DerivedHit". A null argument is recorded as "null".
    return object != nullptr ? ScriptClassName(ScriptObjectClass(object)) : "null";
}

// Native bodies shared by all the receiver classes in the image. A method here does nothing for a
// script class until RegisterMessageImage adds it to that class, sometimes under another name. It
// adds no fields of its own; the instance id comes from EngineObjectLayout.
class Receiver : public EngineObjectLayout
{
public:
    void NoArgs() { Note("NoArgs"); }
    void Inherited() { Note("Inherited"); }
    void TakeInt(int32_t value) { Note("TakeInt", std::to_string(value), value); }
    void TakeFloat(float value) { Note("TakeFloat", "", value); }
    void TakeDouble(double value) { Note("TakeDouble", "", value); }
    void TakeBool(bool value) { Note("TakeBool", value ? "true" : "false"); }
    void TakeString(Ref<System::String> value) { Note("TakeString", Durnex::StringToUtf8(value)); }
    void TakeHit(Ref<HitLayout> value) { Note("TakeHit", ClassNameOf(value.Get())); }
    void TakeObject(Ref<System::Object> value) { Note("TakeObject", ClassNameOf(value.Get())); }
    void TwoArgs(int32_t, int32_t) { Note("TwoArgs"); }
    void Ping(Ref<System::Object> argument) { Note("Ping", ClassNameOf(argument.Get())); }
    void DestroySelf()
    {
        // Recorded before the hook runs, because the hook may destroy the object this method is
        // running on.
        Note("DestroySelf");
        // Calling an empty std::function would throw std::bad_function_call, so a test that sets
        // no hook gets only the record.
        if (OnDestroyRequest())
            OnDestroyRequest()(m_InstanceID);
    }
    Ref<System::String> Answer()
    {
        Note("Answer");
        return Durnex::NewString("answer");
    }
    void Throws()
    {
        // The record comes before the throw, so a test can see both that the method ran and that
        // it failed.
        Note("Throws");
        Durnex::ThrowInvalidOperationException("Throws failed");
    }
    // Engine messages.
    void OnCollisionEnter2D() { Note("OnCollisionEnter2D"); }
    void OnWillRenderObject() { Note("OnWillRenderObject"); }
    void OnApplicationPause(bool paused) { Note("OnApplicationPause", paused ? "true" : "false"); }
    void OnLevelWasLoaded(int32_t level) { Note("OnLevelWasLoaded", std::to_string(level), level); }
    void OnJointBreak(float force) { Note("OnJointBreak", "", force); }
    void OnControllerColliderHit(Ref<HitLayout> hit) { Note("OnControllerColliderHit", ClassNameOf(hit.Get())); }
    void OnLevelWasLoadedThrows(int32_t level)
    {
        // Logged under the script-side name it is registered with, not the C++ name.
        Note("OnLevelWasLoaded", std::to_string(level), level);
        Durnex::ThrowInvalidOperationException("level handler failed");
    }
    void OnTriggerEnter(Ref<System::Object> other) { Note("OnTriggerEnter", ClassNameOf(other.Get())); }
    // Shares its logged name with the parameterless OnCollisionStay2D. The text tells them apart:
    // a class name or "null" here, empty there.
    void OnCollisionStay2DWith(Ref<System::Object> collision) { Note("OnCollisionStay2D", ClassNameOf(collision.Get())); }
    void OnCollisionStay() { Note("OnCollisionStay"); }
    void OnCollisionEnter() { Note("OnCollisionEnter"); }
    void OnCollisionExit() { Note("OnCollisionExit"); }
    void OnCollisionExit2D() { Note("OnCollisionExit2D"); }
    void OnCollisionStay2D() { Note("OnCollisionStay2D"); }
    void OnAnimatorMove() { Note("OnAnimatorMove"); }
    void OnAnimatorIK(int32_t layer) { Note("OnAnimatorIK", std::to_string(layer), layer); }

private:
    void Note(const char* method, std::string text = "", double number = 0.0)
    {
        Calls().push_back({m_InstanceID, method, std::move(text), number});
    }
};

// The reflective fallback: records what it was handed and fails as a
// reflective call that finds no fitting method does.
inline Ref<System::Object> InvokeMember(Ref<System::Object> target, Ref<System::String> name, Ref<System::Object> argument)
{
    // The cast is unchecked: a target that is not null must be an object laid out as
    // EngineObjectLayout.
    const int32_t instanceId = target.Get() != nullptr ? static_cast<EngineObjectLayout*>(target.Get())->m_InstanceID : 0;
    const std::string methodName = Durnex::StringToUtf8(name);
    // The text joins the method asked for and the argument's class, so "TakeInt" with a null
    // argument gives "TakeInt:null".
    Calls().push_back({instanceId, "InvokeMember", methodName + ":" + ClassNameOf(argument.Get()), 0.0});
    // The throw is the only way out, which is why no value is returned.
    Durnex::ThrowArgumentException("No method %s accepts the argument", methodName.c_str());
}
inline void InvokeStatic() {}

inline void RegisterEngineImageWithFallback(Durnex::Image* image)
{
    // Must come before the common registration. That code skips names in this set, so its
    // do-nothing SetupCoroutine is not built and the recording one below is the only class of that
    // name. The key has to be in the "Namespace.Name" form that Kept puts together.
    CommonClassesTest::LeftOut().insert("OrvelEngine.SetupCoroutine");
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::ClassBuilder<CommonClassesTest::PlainScriptClass>(image, "OrvelEngine", "SetupCoroutine")
        .Method<&InvokeMember>("InvokeMember")
        .Method<&InvokeStatic>("InvokeStatic")
        .Build();
}

typedef Durnex::ClassBuilder<Receiver> Builder;

inline void RegisterMessageImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image has to be open before its classes can be found, and DurnexBehaviour is the
    // parent of every receiver class below.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");

    // Built first because DerivedHit names it as its parent.
    Class* hit = ClassBuilder<HitLayout>(image, "", "HitInfo").Build();
    ClassBuilder<DerivedHitLayout>(image, "", "DerivedHit").Parent(hit).Build();
    ClassBuilder<OtherLayout>(image, "", "OtherInfo").Build();

    // Inherited is declared on the base alone, so calling it on Game.Receiver works only if the
    // method lookup climbs to the parent class.
    Class* base = Builder(image, "", "BaseReceiver").Parent(behaviour).Method<&Receiver::Inherited>("Inherited").Build();
    // The only class here with a namespace. Looking it up with an empty one fails, which is why
    // MakeReceiver passes "Game".
    Builder(image, "Game", "Receiver")
        .Parent(base)
        .Method<&Receiver::NoArgs>("NoArgs")
        .Method<&Receiver::TakeInt>("TakeInt")
        .Method<&Receiver::TakeFloat>("TakeFloat")
        .Method<&Receiver::TakeDouble>("TakeDouble")
        .Method<&Receiver::TakeBool>("TakeBool")
        .Method<&Receiver::TakeString>("TakeString")
        .Method<&Receiver::TakeHit>("TakeHit")
        .Method<&Receiver::TakeObject>("TakeObject")
        .Method<&Receiver::TwoArgs>("TwoArgs")
        .Method<&Receiver::Answer>("Answer")
        .Method<&Receiver::Throws>("Throws")
        .Method<&Receiver::OnCollisionEnter2D>("OnCollisionEnter2D")
        .Method<&Receiver::OnWillRenderObject>("OnWillRenderObject")
        .Method<&Receiver::OnApplicationPause>("OnApplicationPause")
        .Method<&Receiver::OnLevelWasLoaded>("OnLevelWasLoaded")
        .Method<&Receiver::OnJointBreak>("OnJointBreak")
        .Method<&Receiver::OnControllerColliderHit>("OnControllerColliderHit")
        .Method<&Receiver::OnTriggerEnter>("OnTriggerEnter")
        .Method<&Receiver::OnCollisionStay2DWith>("OnCollisionStay2D")
        .Build();
    // Three classes answer to Ping in different ways: Pinger declares it directly, Damageable also
    // implements this interface with it, and Destroyer binds the name to the parameterless
    // DestroySelf.
    Class* damageable = InterfaceBuilder(image, "", "IDamageable").Method<void(Ref<System::Object>)>("Ping").Build();
    Builder(image, "", "Pinger").Parent(behaviour).Method<&Receiver::Ping>("Ping").Build();
    Builder(image, "", "Damageable").Parent(behaviour).Implements(damageable).Method<&Receiver::Ping>("Ping").Build();
    Builder(image, "", "Destroyer")
        .Parent(behaviour)
        .Method<&Receiver::DestroySelf>("Ping")
        .Build();
    Builder(image, "", "ThrowingLevel").Parent(behaviour).Method<&Receiver::OnLevelWasLoadedThrows>("OnLevelWasLoaded").Build();
    // Has no methods of its own, for the case where nothing should be recorded.
    Builder(image, "", "Silent").Parent(behaviour).Build();
    // The classes from here to Stay2DOnly handle one message each, so an effect seen with one of
    // them can be put down to that message.
    Builder(image, "", "StayOnly").Parent(behaviour).Method<&Receiver::OnCollisionStay>("OnCollisionStay").Build();
    Builder(image, "", "EnterOnly").Parent(behaviour).Method<&Receiver::OnCollisionEnter>("OnCollisionEnter").Build();
    Builder(image, "", "ExitOnly").Parent(behaviour).Method<&Receiver::OnCollisionExit>("OnCollisionExit").Build();
    Builder(image, "", "WillRenderOnly").Parent(behaviour).Method<&Receiver::OnWillRenderObject>("OnWillRenderObject").Build();
    Builder(image, "", "AnimatorMoveOnly").Parent(behaviour).Method<&Receiver::OnAnimatorMove>("OnAnimatorMove").Build();
    Builder(image, "", "AnimatorIKOnly").Parent(behaviour).Method<&Receiver::OnAnimatorIK>("OnAnimatorIK").Build();
    Builder(image, "", "Enter2DOnly").Parent(behaviour).Method<&Receiver::OnCollisionEnter2D>("OnCollisionEnter2D").Build();
    Builder(image, "", "Exit2DOnly").Parent(behaviour).Method<&Receiver::OnCollisionExit2D>("OnCollisionExit2D").Build();
    Builder(image, "", "Stay2DOnly").Parent(behaviour).Method<&Receiver::OnCollisionStay2D>("OnCollisionStay2D").Build();
    // Mixes a 3D message with a 2D one on a single class.
    Builder(image, "", "StayAndExit2D")
        .Parent(behaviour)
        .Method<&Receiver::OnCollisionStay>("OnCollisionStay")
        .Method<&Receiver::OnCollisionExit2D>("OnCollisionExit2D")
        .Build();
}

using ScriptComponentTest::LoggedException;
using ScriptComponentTest::LoggedExceptions;
using ScriptComponentTest::RecordException;

// Tests derive from this to get a running engine, the images above and helpers to make components
// and read their calls.
class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterEngineImageWithFallback, kImageName, &RegisterMessageImage);
        // Cleared after the start, so anything recorded while scripts were starting does not show
        // up in the test.
        Calls().clear();
        OnDestroyRequest() = nullptr;
    }
    void TearDown() override
    {
        // The hook goes first so that deleting the scene cannot run a test's callback. The scene
        // objects go next, while the script runtime their components use is still up.
        OnDestroyRequest() = nullptr;
        DeleteSceneObjects();
        StopScripts();
    }

    static ScriptClass ClassNamed(const char* nameSpace, const char* className)
    {
        // EXPECT_NE does not end the test, so an unknown name is reported and null is still
        // returned to the caller.
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), nameSpace, className);
        EXPECT_NE(klass, nullptr) << className;
        return klass;
    }

    // A script component of the class on `gameObject`.
    static DurnexBehaviour* AddScript(GameObject& gameObject, const char* className, bool enabled = true,
                                      const char* nameSpace = "")
    {
        DurnexScript* script = CreateDurnexScriptForClass(ClassNamed(nameSpace, className));
        EXPECT_NE(script, nullptr) << className;
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        // Without a script the behaviour is still added and returned, so the failed expectation
        // above is the sign of a wrong class name.
        if (script != nullptr)
            behaviour->SetScript(script->GetInstanceID());
        // Script and enabled state are set before the component is added, so the game object never
        // receives a half-configured one.
        behaviour->SetEnabled(enabled);
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // An active game object with one script component.
    DurnexBehaviour* MakeScripted(const char* className, bool enabled = true, const char* nameSpace = "")
    {
        GameObject& gameObject = MakeGameObject(className);
        DurnexBehaviour* behaviour = AddScript(gameObject, className, enabled, nameSpace);
        // Activated only after the component is in place, so activation already covers the script.
        gameObject.Activate();
        return behaviour;
    }
    DurnexBehaviour* MakeReceiver(bool enabled = true) { return MakeScripted("Receiver", enabled, "Game"); }

    // The calls made for `object`, in order.
    static std::vector<Call> CallsOf(const Object* object)
    {
        // Returns copies, which later calls do not change. The object must still exist because its
        // id is read here; to check calls after a destruction, save the id first and search
        // Calls() for it.
        std::vector<Call> calls;
        for (const Call& call : Calls())
            if (call.instanceId == object->GetInstanceID())
                calls.push_back(call);
        return calls;
    }
    static std::vector<std::string> MethodsCalledOn(const Object* object)
    {
        std::vector<std::string> names;
        // The temporary vector lives until the loop ends, so the references into it stay valid.
        for (const Call& call : CallsOf(object))
            names.push_back(call.method);
        return names;
    }

    // A new script object of a class of the test image.
    static ScriptingObjectPtr NewOf(const char* className) { return NewScriptObject(ClassNamed("", className)); }

    // Destroys the game object and its components now.
    void DestroyNow(GameObject& gameObject)
    {
        // The fixture has to forget the object while the reference is still valid; it no longer is
        // once DeleteWithComponents has run.
        ForgetGameObject(gameObject);
        // As the engine's destruction does: the parent forgets the child.
        if (Transform* transform = gameObject.GetTransform())
            transform->RemoveFromParent(false);
        ScriptComponentTest::DeleteWithComponents(gameObject);
    }
};
} // namespace MessageTest
