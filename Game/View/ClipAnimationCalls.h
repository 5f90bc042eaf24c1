#pragma once
// The engine's clip animation component as the game reaches it: the
// engine's script classes do not wrap it yet, so its calls are made by
// name like theirs. A missing or destroyed component raises the
// null-reference error.
#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"

namespace ClipAnimationCalls
{
// The object's "Animation" component, or null.
Durnex::Ref<OrvelEngine::Component> Find(const Durnex::Ref<OrvelEngine::GameObject>& gameObject);
// Plays the named clip, stopping the others of its layer; false when it has no such clip.
bool Play(const Durnex::Ref<OrvelEngine::Component>& animation, const char* clip);
bool IsPlaying(const Durnex::Ref<OrvelEngine::Component>& animation, const char* clip);
// Stops every clip.
void Stop(const Durnex::Ref<OrvelEngine::Component>& animation);
} // namespace ClipAnimationCalls
