#pragma once
#include <cstdint>
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/TrackedHandle.h"

namespace OrvelEngine
{
// How Play treats the clips already playing; handed to the engine unchanged.
// Scripts that omit it name the default as "PlayMode.StopSameLayer".
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// OrvelEngine.Motion: what an animator state plays.
class Motion : public Object
{
};

// OrvelEngine.AnimationClip: a clip asset (curves and events).
class AnimationClip : public Motion
{
};

// OrvelEngine.AnimationState: one state of a clip animation, standing for
// the engine's state record by its address.
class AnimationState : public TrackedHandle
{
};

class AnimationStateEnumerator;

// OrvelEngine.Animation: the legacy clip player on a game object, clips
// named by their state. Every member is a script call on the engine
// component; a null or destroyed receiver raises the null-reference
// exception. A clip name without a state plays nothing and reads as not
// playing.
class Animation : public Behaviour
{
public:
    bool IsPlaying(Ref<System::String> name);
    // True in every case: a name without a state is only logged by the engine.
    bool Play(Ref<System::String> name, PlayMode mode);
    bool Play(Ref<System::String> name) { return Play(name, PlayMode::StopSameLayer); }
    // Fades the clip's weight towards `targetWeight` over `fadeLength` seconds;
    // scripts that leave them out fade to full weight over 0.3 s.
    void Blend(Ref<System::String> name, float targetWeight = 1.0F, float fadeLength = 0.3F);
    static void INTERNAL_CALL_Stop(Ref<Animation> self);
    void Stop() { INTERNAL_CALL_Stop(Ref<Animation>(this)); }

    // The states, for the enumerator: the count after the engine brought its
    // list up to date, and the state at an index (outside 0 to count - 1
    // raises "Animation State out of bounds!").
    int32_t GetStateCount();
    Ref<AnimationState> GetStateAtIndex(int32_t index);
    Ref<AnimationStateEnumerator> GetEnumerator();
};

// Enumerates an animation's states in index order, reading the state count
// afresh at every step.
class AnimationStateEnumerator : public System::Object
{
public:
    Ref<Animation> m_Outer;
    int32_t m_CurrentIndex;

    void ctor(Ref<Animation> outer)
    {
        m_CurrentIndex = -1;
        m_Outer = outer;
    }
    bool MoveNext();
    Ref<AnimationState> get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

// After Behaviour, Object and TrackedHandle are built.
void RegisterAnimationClass(Durnex::Image* image);
} // namespace OrvelEngine
