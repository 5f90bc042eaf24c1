/*
 * Passes the delayed calls and coroutine calls of game scripts on to the engine and describes
 * their class to the script runtime. Each method hands its own object and the raw pointers of its
 * Ref arguments to a call slot named by a managed signature, so no state is kept on this side.
 * Coroutine handles come back as plain object pointers and are wrapped before a script sees them.
 * RegisterDurnexBehaviourClass maps the C++ overloads to script names and needs Behaviour built
 * beforehand.
 */
#include "ScriptAPI/DurnexBehaviour.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The text is a managed signature and the template its C++ shape, with the instance as first
// argument: System.Single is float, System.String is String*. The two have to be changed together,
// since the compiler does not compare them.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Ctor("OrvelEngine.DurnexBehaviour::.ctor()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, float)> s_Invoke("OrvelEngine.DurnexBehaviour::Invoke(System.String,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, float, float)> s_InvokeRepeating(
    "OrvelEngine.DurnexBehaviour::InvokeRepeating(System.String,System.Single,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_CancelInvoke("OrvelEngine.DurnexBehaviour::CancelInvoke(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::Object*)> s_StartCoroutineAuto(
    "OrvelEngine.DurnexBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::String*, System::Object*)> s_StartCoroutine(
    "OrvelEngine.DurnexBehaviour::StartCoroutine(System.String,System.Object)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_StopCoroutine("OrvelEngine.DurnexBehaviour::StopCoroutine(System.String)");
// This slot and s_StopCoroutineAuto have the same C++ type, so swapping them would compile: one
// takes the enumerator, the other the Coroutine handle.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_StopCoroutineViaEnumerator(
    "OrvelEngine.DurnexBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_StopCoroutineAuto(
    "OrvelEngine.DurnexBehaviour::StopCoroutine_Auto(OrvelEngine.Coroutine)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_StopAllCoroutines("OrvelEngine.DurnexBehaviour::StopAllCoroutines()");
} // namespace

void DurnexBehaviour::ctor() { s_Ctor(this); }
void DurnexBehaviour::Invoke(Ref<System::String> methodName, float time) { s_Invoke(this, methodName.Get(), time); }
void DurnexBehaviour::InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate)
{
    s_InvokeRepeating(this, methodName.Get(), time, repeatRate);
}
void DurnexBehaviour::CancelInvoke(Ref<System::String> methodName) { s_CancelInvoke(this, methodName.Get()); }
namespace
{
// The engine answers a Coroutine handle or null.
Ref<Coroutine> AsCoroutine(System::Object* handle)
{
    // The downcast is unchecked, and null passes through it as an empty Ref.
    return Ref<Coroutine>(static_cast<Coroutine*>(handle));
}
} // namespace

Ref<Coroutine> DurnexBehaviour::StartCoroutine(Ref<System::Object> routine)
{
    return AsCoroutine(s_StartCoroutineAuto(this, routine.Get()));
}
Ref<Coroutine> DurnexBehaviour::StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value)
{
    return AsCoroutine(s_StartCoroutine(this, methodName.Get(), value.Get()));
}
Ref<Coroutine> DurnexBehaviour::StartCoroutine(Ref<System::String> methodName)
{
    // Same slot as the two-argument form, so to the engine this equals passing a null value.
    return AsCoroutine(s_StartCoroutine(this, methodName.Get(), nullptr));
}
void DurnexBehaviour::StopCoroutine(Ref<System::String> methodName) { s_StopCoroutine(this, methodName.Get()); }
void DurnexBehaviour::StopCoroutine(Ref<System::Object> routine) { s_StopCoroutineViaEnumerator(this, routine.Get()); }
// Ends in the same engine call as StopCoroutine_Auto, the name that is registered for scripts.
void DurnexBehaviour::StopCoroutine(Ref<Coroutine> coroutine) { StopCoroutine_Auto(coroutine); }
void DurnexBehaviour::StopCoroutine_Auto(Ref<Coroutine> coroutine) { s_StopCoroutineAuto(this, coroutine.Get()); }
void DurnexBehaviour::StopAllCoroutines() { s_StopAllCoroutines(this); }

void RegisterDurnexBehaviourClass(Durnex::Image* image)
{
    // Each static_cast picks one overload, because the address of an overloaded member alone is
    // ambiguous. The script name can differ from the C++ one: StartCoroutine from an enumerator
    // becomes StartCoroutine_Auto.
    Durnex::ClassBuilder<DurnexBehaviour>(image, "OrvelEngine", "DurnexBehaviour")
        .Parent<Behaviour>()
        .Constructor<&DurnexBehaviour::ctor>()
        .Method<&DurnexBehaviour::Invoke>("Invoke")
        .Method<&DurnexBehaviour::InvokeRepeating>("InvokeRepeating")
        .Method<&DurnexBehaviour::CancelInvoke>("CancelInvoke")
        .Method<static_cast<Ref<Coroutine> (DurnexBehaviour::*)(Ref<System::Object>)>(&DurnexBehaviour::StartCoroutine)>(
            "StartCoroutine_Auto")
        .Method<static_cast<Ref<Coroutine> (DurnexBehaviour::*)(Ref<System::String>, Ref<System::Object>)>(
            &DurnexBehaviour::StartCoroutine)>("StartCoroutine")
        .Method<static_cast<void (DurnexBehaviour::*)(Ref<System::String>)>(&DurnexBehaviour::StopCoroutine)>("StopCoroutine")
        .Method<static_cast<void (DurnexBehaviour::*)(Ref<System::Object>)>(&DurnexBehaviour::StopCoroutine)>(
            "StopCoroutineViaEnumerator_Auto")
        .Method<&DurnexBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto")
        .Method<&DurnexBehaviour::StopAllCoroutines>("StopAllCoroutines")
        .Build();
}
} // namespace OrvelEngine
