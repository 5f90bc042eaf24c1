#pragma once
#include <cstdint>
#include "ScriptAPI/Behaviour.h"

namespace OrvelEngine
{
// How Play treats the clips already playing; handed to the engine unchanged.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// OrvelEngine.Animation: the legacy clip player on a game object, clips
// named by their state. Every member is a script call on the engine
// component; a null or destroyed receiver raises the null-reference
// exception. A clip name without a state plays nothing and reads as not
// playing.
class Animation : public Behaviour
{
public:
    bool IsPlaying(Ref<System::String> name);
    // False when no state has the name.
    bool Play(Ref<System::String> name, PlayMode mode);
    bool Play(Ref<System::String> name) { return Play(name, PlayMode::StopSameLayer); }
    // Fades the clip's weight towards `targetWeight` over `fadeLength` seconds.
    void Blend(Ref<System::String> name, float targetWeight, float fadeLength);
    static void INTERNAL_CALL_Stop(Ref<Animation> self);
    void Stop() { INTERNAL_CALL_Stop(Ref<Animation>(this)); }
};

// After Behaviour is built.
void RegisterAnimationClass(Durnex::Image* image);
} // namespace OrvelEngine
