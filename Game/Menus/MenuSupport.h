#pragma once
// Small steps several of the menu and HUD scripts share: the error line in
// the engine's log, script strings, the level session, a sound effect, an
// event handler followed or let go, and the steps of building screens.
#include <string>
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

namespace MenuSupport
{
inline void LogError(const char* line)
{
    OrvelEngine::Debug::WriteError(Durnex::NewString(line));
}
inline void LogError(const std::string& line)
{
    LogError(line.c_str());
}

inline Durnex::Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

inline Durnex::Ref<LevelSession> Session()
{
    return LevelSession::get_instance();
}

// The clip played once at full volume; no clip plays nothing.
inline void Play(const Durnex::Ref<OrvelEngine::AudioClip>& clip)
{
    if (clip)
        SoundEffects::get_instance()->PlayAtZero(clip, 1.0F);
}

// A game controller is connected now. The controller watcher reports a
// connection once, at its first poll of the scene; what starts listening
// after that asks here instead.
inline bool ControllerConnectedNow()
{
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> names = OrvelEngine::Input::GetJoystickNames();
    return names && names->Length() > 0;
}

// The point moved by (x, y, z).
inline OrvelEngine::Vector3 Plus(OrvelEngine::Vector3 at, float x, float y, float z)
{
    return OrvelEngine::Vector3{at.x + x, at.y + y, at.z + z};
}

// Parenting keeps the world position.
inline void ParentTo(const Durnex::Ref<OrvelEngine::GameObject>& child, const Durnex::Ref<OrvelEngine::Transform>& parent)
{
    child->get_transform()->SetParent(parent);
}

// A handler made once, then added to or removed from its event.
template<class Delegate, auto Method, class Owner, class Signature>
void FollowEvent(Durnex::Event<Signature>& event, Durnex::Ref<Delegate>& handler, Owner* owner, bool subscribe)
{
    if (!handler)
        handler = Delegate::template Create<Method>(Durnex::Ref<Owner>(owner));
    if (subscribe)
        event.Add(handler);
    else
        event.Remove(handler);
}
} // namespace MenuSupport
