/*
 * Reaches the engine's animation component through calls bound by signature text, holding it as a
 * plain Component. Find gets the component, and the other functions pass it through Receiver,
 * which raises the error before any engine call is made.
 */
#include "Game/View/ClipAnimationCalls.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
constexpr const char* kAnimationClass = "Animation";
// Stops the other clips of the same layer.
constexpr int32_t kPlayStopSameLayer = 0;

// The text selects the engine method, and the template type must agree with it: the receiver comes
// first, then the listed parameters.
ScriptCall<bool(System::Object*, System::String*, int32_t)> s_Play("OrvelEngine.Animation::Play(string,OrvelEngine.PlayMode)");
ScriptCall<bool(System::Object*, System::String*)> s_IsPlaying("OrvelEngine.Animation::IsPlaying(string)");
ScriptCall<void(System::Object*)> s_Stop("OrvelEngine.Animation::INTERNAL_CALL_Stop(OrvelEngine.Animation)");

System::Object* Receiver(const Ref<E::Component>& animation)
{
    // Asks the engine's own conversion, not just the pointer, because a destroyed object can still
    // have a non-null reference.
    if (!E::Object::op_Implicit(Ref<E::Object>(animation.Get())))
        Durnex::ThrowNullReferenceException("no clip animation component");
    return animation.Get();
}
} // namespace

Ref<E::Component> ClipAnimationCalls::Find(const Ref<E::GameObject>& gameObject)
{
    // Looked up by class name, as there is no wrapper type to ask for.
    return gameObject->GetComponent(Durnex::NewString(kAnimationClass));
}

bool ClipAnimationCalls::Play(const Ref<E::Component>& animation, const char* clip)
{
    System::Object* self = Receiver(animation);
    Ref<System::String> name = Durnex::NewString(clip);
    return s_Play(self, name.Get(), kPlayStopSameLayer);
}

bool ClipAnimationCalls::IsPlaying(const Ref<E::Component>& animation, const char* clip)
{
    System::Object* self = Receiver(animation);
    Ref<System::String> name = Durnex::NewString(clip);
    return s_IsPlaying(self, name.Get());
}

void ClipAnimationCalls::Stop(const Ref<E::Component>& animation)
{
    s_Stop(Receiver(animation));
}
