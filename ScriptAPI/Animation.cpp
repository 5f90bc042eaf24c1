/*
 * Puts the legacy animation classes between scripts and the engine: members pass their object and
 * raw arguments through call slots, and a returned state is wrapped as a typed reference. The
 * enumerator keeps only its animation and an index, and goes back through the animation for the
 * count and the state. The registration function at the end describes all these classes to the
 * script runtime.
 */
#include "ScriptAPI/Animation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace AnimationCalls
{
// The C++ types of a slot have to agree with the signature in its string: the receiver comes
// first, strings and objects go as raw pointers, and an enum goes as int32_t.
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::String*)> s_IsPlaying("OrvelEngine.Animation::IsPlaying(System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::String*, int32_t)> s_Play("OrvelEngine.Animation::Play(System.String,OrvelEngine.PlayMode)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, float, float)> s_Blend(
    "OrvelEngine.Animation::Blend(System.String,System.Single,System.Single)");
// The script method is static and takes the animation as its parameter, so the one pointer here is
// that argument and not a hidden receiver.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Stop("OrvelEngine.Animation::INTERNAL_CALL_Stop(OrvelEngine.Animation)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetStateCount("OrvelEngine.Animation::GetStateCount()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, int32_t)> s_GetStateAtIndex("OrvelEngine.Animation::GetStateAtIndex(System.Int32)");
} // namespace AnimationCalls

bool Animation::IsPlaying(Ref<System::String> name) { return AnimationCalls::s_IsPlaying(this, name.Get()); }
bool Animation::Play(Ref<System::String> name, PlayMode mode)
{
    return AnimationCalls::s_Play(this, name.Get(), static_cast<int32_t>(mode));
}
void Animation::Blend(Ref<System::String> name, float targetWeight, float fadeLength)
{
    AnimationCalls::s_Blend(this, name.Get(), targetWeight, fadeLength);
}
void Animation::INTERNAL_CALL_Stop(Ref<Animation> self) { AnimationCalls::s_Stop(self.Get()); }
int32_t Animation::GetStateCount() { return AnimationCalls::s_GetStateCount(this); }
Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    return WrapCallResult<AnimationState>(AnimationCalls::s_GetStateAtIndex(this, index));
}
Ref<AnimationStateEnumerator> Animation::GetEnumerator()
{
    // The new enumerator starts at index -1, so MoveNext has to run before the first state can be
    // read.
    return Durnex::New<AnimationStateEnumerator>(Ref<Animation>(this));
}

// With two states the index goes from -1 to 0 and 1, both true, then to 2, which is false. The
// count is fetched before the index moves, so a call that raises leaves the position as it was.
bool AnimationStateEnumerator::MoveNext()
{
    const int32_t count = m_Outer->GetStateCount();
    ++m_CurrentIndex;
    return m_CurrentIndex < count;
}

// Before the first MoveNext, or after it returned false, the index lies outside the states and
// GetStateAtIndex raises.
Ref<AnimationState> AnimationStateEnumerator::get_Current()
{
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

void RegisterAnimationClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<PlayMode>(image, "OrvelEngine", "PlayMode")
        .Value("StopSameLayer", PlayMode::StopSameLayer)
        .Value("StopAll", PlayMode::StopAll)
        .Build();
    // Motion is built before AnimationClip, which names it as its parent.
    ClassBuilder<Motion>(image, "OrvelEngine", "Motion").Parent<Object>().Build();
    ClassBuilder<AnimationClip>(image, "OrvelEngine", "AnimationClip").Parent<Motion>().Build();
    ClassBuilder<AnimationState>(image, "OrvelEngine", "AnimationState").Parent<TrackedHandle>().Build();
    using PlayWithMode = bool (Animation::*)(Ref<System::String>, PlayMode);
    using PlayPlain = bool (Animation::*)(Ref<System::String>);
    const MemberOptions internal{.flags = kMethodPrivate};
    // The two classes refer to each other, through GetEnumerator on one side and m_Outer on the
    // other, so both builders are opened before either is built.
    ClassBuilder<Animation> animation(image, "OrvelEngine", "Animation");
    ClassBuilder<AnimationStateEnumerator> enumerator(image, "OrvelEngine", "AnimationStateEnumerator");
    // Play is overloaded, so a cast to a member pointer type selects the function for each of its
    // two entries.
    animation.Parent<Behaviour>()
        .Method<&Animation::IsPlaying>("IsPlaying")
        .Method<static_cast<PlayWithMode>(&Animation::Play)>("Play")
        .Method<static_cast<PlayPlain>(&Animation::Play)>("Play")
        .Method<&Animation::Blend>("Blend")
        .Method<&Animation::INTERNAL_CALL_Stop>("INTERNAL_CALL_Stop", internal)
        .Method<&Animation::Stop>("Stop")
        .Method<&Animation::GetStateCount>("GetStateCount", internal)
        .Method<&Animation::GetStateAtIndex>("GetStateAtIndex", internal)
        .Method<&Animation::GetEnumerator>("GetEnumerator");
    enumerator.Field("m_Outer", &AnimationStateEnumerator::m_Outer, {.flags = kFieldPrivate})
        .Field("m_CurrentIndex", &AnimationStateEnumerator::m_CurrentIndex, {.flags = kFieldPrivate})
        .Constructor<&AnimationStateEnumerator::ctor>()
        .Method<&AnimationStateEnumerator::MoveNext>("MoveNext")
        .Method<&AnimationStateEnumerator::get_Current>("get_Current")
        .Method<&AnimationStateEnumerator::Reset>("Reset");
    animation.Build();
    enumerator.Build();
}
} // namespace OrvelEngine
