#pragma once
// A blast that catches the player when he stands inside its circle at the
// moment of the "Explode" message: it shows the pooled blast effect and
// raises PlayerCaught, which the hero's damage handler turns into a hit.
// Nothing happens at all while the player is dead.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class Explosion : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    float radius = 0.0F;
    // Layers whose colliders count as the player.
    OrvelEngine::LayerMask targetMask{0};

    static Durnex::Event<void()> PlayerCaught;
    static void add_PlayerCaught(Handler handler) { PlayerCaught.Add(handler); }
    static void remove_PlayerCaught(Handler handler) { PlayerCaught.Remove(handler); }
    static void ResetStatics() { PlayerCaught.Clear(); }

    void Explode();
};
