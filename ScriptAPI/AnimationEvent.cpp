/*
 * Exposes an animation event whose values live in a native record: getters and setters go to the
 * engine through call slots, and the object itself holds only the record's address and a mark of
 * who owns it. The constructor sets the mark and then creates the record; the finalizer reads the
 * mark to decide whether to destroy it. The layout check fixes m_Ptr at offset 16 and, as a
 * pointer takes 8 bytes, m_Source at 24. The registration function describes the class to the
 * script runtime.
 */
#include "ScriptAPI/AnimationEvent.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
// The engine lends its record through the field right after the header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(AnimationEvent, m_Ptr) == 16 &&
              ORVEL_SCRIPT_FIELD_OFFSET(AnimationEvent, m_Source) == 24);

namespace AnimationEventCalls
{
// Both calls take the event object and not the record's address, so the engine side works on m_Ptr
// through the object.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Create("OrvelEngine.AnimationEvent::Create()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Destroy("OrvelEngine.AnimationEvent::Destroy()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetTime("OrvelEngine.AnimationEvent::get_time()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetTime("OrvelEngine.AnimationEvent::set_time(System.Single)");
// Strings cross as raw script string pointers in both directions; the members below wrap and
// unwrap them.
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetFunctionName("OrvelEngine.AnimationEvent::get_functionName()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetFunctionName(
    "OrvelEngine.AnimationEvent::set_functionName(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetStringParameter("OrvelEngine.AnimationEvent::get_stringParameter()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetStringParameter(
    "OrvelEngine.AnimationEvent::set_stringParameter(System.String)");
// The older data name has its own pair of engine entries, apart from the stringParameter pair, so
// both pairs have to stay bound while scripts can use either name.
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetData("OrvelEngine.AnimationEvent::get_data()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetData("OrvelEngine.AnimationEvent::set_data(System.String)");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetFloatParameter("OrvelEngine.AnimationEvent::get_floatParameter()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetFloatParameter("OrvelEngine.AnimationEvent::set_floatParameter(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetIntParameter("OrvelEngine.AnimationEvent::get_intParameter()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetIntParameter("OrvelEngine.AnimationEvent::set_intParameter(System.Int32)");
// The result is typed as a plain System::Object pointer, as the slot does not know the wrapper
// class; the getter below gives it the type OrvelEngine::Object.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetObjectReferenceParameter(
    "OrvelEngine.AnimationEvent::get_objectReferenceParameter()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetObjectReferenceParameter(
    "OrvelEngine.AnimationEvent::set_objectReferenceParameter(OrvelEngine.Object)");
// The options enum travels as int32_t, the type the slot declares, and is cast at both ends.
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetMessageOptions("OrvelEngine.AnimationEvent::get_messageOptions()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetMessageOptions(
    "OrvelEngine.AnimationEvent::set_messageOptions(OrvelEngine.SendMessageOptions)");
// The state has a getter and no setter: a script can read it but not choose it.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetAnimationState("OrvelEngine.AnimationEvent::get_animationState()");
} // namespace AnimationEventCalls

using namespace AnimationEventCalls;

void AnimationEvent::ctor()
{
    // The mark is set before Create runs, so if Create raises, the finalizer already finds 1 and
    // takes the path through Destroy.
    m_Source = 1;
    Create();
}

// Only a record the script made is freed; the base finalizer runs whether
// or not that raised, and the exception goes on after it.
void AnimationEvent::Finalize()
{
    try
    {
        // With m_Source 0 this goes straight to the base finalizer, because the record belongs to
        // the engine. Destroying a lent record here would free memory this object does not own.
        if (m_Source != 0)
            Destroy();
    }
    catch (...)
    {
        // The base call stands here as well as after the handler, since the rethrow below leaves
        // the function before the last line is reached.
        System::Object::Finalize();
        // A bare throw passes on the same exception, not a copy of it.
        throw;
    }
    System::Object::Finalize();
}

// The record's address is not returned or stored on this side; m_Ptr is filled through the object
// handed to the call.
void AnimationEvent::Create() { s_Create(this); }
void AnimationEvent::Destroy() { s_Destroy(this); }
// No value is cached in the wrapper: each get reads the record again and each set writes it at
// once, so two events do not share changes unless they stand for the same record.
float AnimationEvent::get_time() { return s_GetTime(this); }
void AnimationEvent::set_time(float value) { s_SetTime(this, value); }
// A string result is put straight into a Ref, while engine objects and states below go through
// WrapCallResult to get their wrapper type.
Ref<System::String> AnimationEvent::get_functionName() { return Ref<System::String>(s_GetFunctionName(this)); }
void AnimationEvent::set_functionName(Ref<System::String> value) { s_SetFunctionName(this, value.Get()); }
Ref<System::String> AnimationEvent::get_stringParameter() { return Ref<System::String>(s_GetStringParameter(this)); }
void AnimationEvent::set_stringParameter(Ref<System::String> value) { s_SetStringParameter(this, value.Get()); }
Ref<System::String> AnimationEvent::get_data() { return Ref<System::String>(s_GetData(this)); }
void AnimationEvent::set_data(Ref<System::String> value) { s_SetData(this, value.Get()); }
float AnimationEvent::get_floatParameter() { return s_GetFloatParameter(this); }
void AnimationEvent::set_floatParameter(float value) { s_SetFloatParameter(this, value); }
int32_t AnimationEvent::get_intParameter() { return s_GetIntParameter(this); }
void AnimationEvent::set_intParameter(int32_t value) { s_SetIntParameter(this, value); }
Ref<OrvelEngine::Object> AnimationEvent::get_objectReferenceParameter()
{
    // The type given here is the base class, since the parameter may refer to any kind of engine
    // object; a caller that needs a narrower type has to convert it.
    return WrapCallResult<OrvelEngine::Object>(s_GetObjectReferenceParameter(this));
}
void AnimationEvent::set_objectReferenceParameter(Ref<OrvelEngine::Object> value) { s_SetObjectReferenceParameter(this, value.Get()); }
// The cast does not check the number, so a value outside the enumerators would come back to the
// caller as it is.
SendMessageOptions AnimationEvent::get_messageOptions() { return static_cast<SendMessageOptions>(s_GetMessageOptions(this)); }
void AnimationEvent::set_messageOptions(SendMessageOptions value) { s_SetMessageOptions(this, static_cast<int32_t>(value)); }
Ref<AnimationState> AnimationEvent::get_animationState()
{
    // Unlike the object parameter, the state is wrapped as AnimationState, a tracked handle and
    // not an engine Object.
    return WrapCallResult<AnimationState>(s_GetAnimationState(this));
}

void RegisterAnimationEventClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Create and Destroy are registered as private because the constructor and the finalizer are
    // what pair them; a script calling them directly would upset the ownership kept in m_Source.
    const MemberOptions internal{.flags = kMethodPrivate};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ClassBuilder<AnimationEvent>(image, "OrvelEngine", "AnimationEvent")
        .Field("m_Ptr", &AnimationEvent::m_Ptr, {.flags = kFieldPrivate})
        .Field("m_Source", &AnimationEvent::m_Source, {.flags = kFieldPrivate})
        .Constructor<&AnimationEvent::ctor>()
        .Method<&AnimationEvent::get_time>("get_time")
        .Method<&AnimationEvent::set_time>("set_time")
        .Method<&AnimationEvent::get_functionName>("get_functionName")
        .Method<&AnimationEvent::set_functionName>("set_functionName")
        .Method<&AnimationEvent::get_stringParameter>("get_stringParameter")
        .Method<&AnimationEvent::set_stringParameter>("set_stringParameter")
        .Method<&AnimationEvent::get_data>("get_data")
        .Method<&AnimationEvent::set_data>("set_data")
        .Method<&AnimationEvent::get_floatParameter>("get_floatParameter")
        .Method<&AnimationEvent::set_floatParameter>("set_floatParameter")
        .Method<&AnimationEvent::get_intParameter>("get_intParameter")
        .Method<&AnimationEvent::set_intParameter>("set_intParameter")
        .Method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter")
        .Method<&AnimationEvent::set_objectReferenceParameter>("set_objectReferenceParameter")
        .Method<&AnimationEvent::get_messageOptions>("get_messageOptions")
        .Method<&AnimationEvent::set_messageOptions>("set_messageOptions")
        .Method<&AnimationEvent::get_animationState>("get_animationState")
        .Method<&AnimationEvent::Create>("Create", internal)
        .Method<&AnimationEvent::Destroy>("Destroy", internal)
        .Build();
#pragma GCC diagnostic pop
}
} // namespace OrvelEngine
