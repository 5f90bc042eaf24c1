#pragma once
// A trigger area of sticky or slippery ground: a hero entering it runs with
// the zone's settings; leaving restores what the hero had on entering, so
// overlapping zones unwind each to its own saved record.
#include <cstdint>
#include "Game/Player/MoveSettings.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

enum class SurfaceKind : int32_t
{
    Sticky = 0,
    Slippery = 1,
};

class SurfaceTrigger : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t kind = static_cast<int32_t>(SurfaceKind::Sticky);
    Durnex::Ref<MoveSettings> zoneSettings;
    Durnex::Ref<MoveSettings> savedSettings;

    SurfaceTrigger();
    void Start();
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerExit2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void ApplySticky();
    void ApplySlippery();
};
