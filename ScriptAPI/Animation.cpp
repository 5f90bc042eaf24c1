#include "ScriptAPI/Animation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace AnimationCalls
{
ScriptCall<bool(System::Object*, System::String*)> s_IsPlaying("OrvelEngine.Animation::IsPlaying(System.String)");
ScriptCall<bool(System::Object*, System::String*, int32_t)> s_Play("OrvelEngine.Animation::Play(System.String,OrvelEngine.PlayMode)");
ScriptCall<void(System::Object*, System::String*, float, float)> s_Blend(
    "OrvelEngine.Animation::Blend(System.String,System.Single,System.Single)");
ScriptCall<void(System::Object*)> s_Stop("OrvelEngine.Animation::INTERNAL_CALL_Stop(OrvelEngine.Animation)");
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

void RegisterAnimationClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<PlayMode>(image, "OrvelEngine", "PlayMode")
        .Value("StopSameLayer", PlayMode::StopSameLayer)
        .Value("StopAll", PlayMode::StopAll)
        .Build();
    using PlayWithMode = bool (Animation::*)(Ref<System::String>, PlayMode);
    using PlayPlain = bool (Animation::*)(Ref<System::String>);
    ClassBuilder<Animation>(image, "OrvelEngine", "Animation")
        .Parent<Behaviour>()
        .Method<&Animation::IsPlaying>("IsPlaying")
        .Method<static_cast<PlayWithMode>(&Animation::Play)>("Play")
        .Method<static_cast<PlayPlain>(&Animation::Play)>("Play")
        .Method<&Animation::Blend>("Blend")
        .Method<&Animation::INTERNAL_CALL_Stop>("INTERNAL_CALL_Stop", {.flags = kMethodPrivate})
        .Method<&Animation::Stop>("Stop")
        .Build();
}
} // namespace OrvelEngine
