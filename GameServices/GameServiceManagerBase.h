#pragma once
#include "ScriptAPI/SceneClasses.h"

namespace GameCenter
{
// The game-service package's manager base (its managed library): a receiver
// class makes its one instance on first use, on a game object named after
// the class under the library's persistent holder, which survives scene
// loads.
class GameServiceManagerBase : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr const char* kPersistentHolderName = "GameServicePersistentHolder";
    // Nothing when a component of the class is in the loaded scenes.
    static void EnsureReceiver(const char* className);
    static Durnex::Class* RegisterClass(Durnex::Image* image, Durnex::Class* durnexBehaviour);
};
} // namespace GameCenter
