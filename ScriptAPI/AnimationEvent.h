#pragma once
#include <cstdint>
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/Component.h"

namespace OrvelEngine
{
// OrvelEngine.AnimationEvent: a function call a clip makes at a time, with
// one parameter of the kinds the event holds. The fields live in a native
// record: one the script made (m_Source 1) is freed by the finalizer; one
// the engine lends for a handler's call (m_Source 0) is never freed here
// and is gone after the call, when every member raises the null-reference
// exception "Animation Event is out of scope".
class AnimationEvent : public System::Object
{
public:
    void* m_Ptr;
    int32_t m_Source;

    void ctor();
    void Finalize() override;

    float get_time();
    void set_time(float value);
    Ref<System::String> get_functionName();
    void set_functionName(Ref<System::String> value);
    Ref<System::String> get_stringParameter();
    void set_stringParameter(Ref<System::String> value);
    // The string parameter under its former name.
    [[deprecated("Use stringParameter instead")]] Ref<System::String> get_data();
    [[deprecated("Use stringParameter instead")]] void set_data(Ref<System::String> value);
    float get_floatParameter();
    void set_floatParameter(float value);
    int32_t get_intParameter();
    void set_intParameter(int32_t value);
    Ref<OrvelEngine::Object> get_objectReferenceParameter();
    void set_objectReferenceParameter(Ref<OrvelEngine::Object> value);
    SendMessageOptions get_messageOptions();
    void set_messageOptions(SendMessageOptions value);
    // The state that fired the event; null when none did.
    Ref<AnimationState> get_animationState();

    void Create();
    void Destroy();
};

// After Object and the animation classes are built.
void RegisterAnimationEventClass(Durnex::Image* image);
} // namespace OrvelEngine
