#pragma once
// Whether a collider that touched a level object is the player's.
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/PhysicsClasses.h"

namespace PlayerContact
{
inline bool IsPlayer(const Durnex::Ref<OrvelEngine::Collider2D>& other)
{
    return other->CompareTag(Durnex::NewString(GameNames::kPlayerTag));
}
} // namespace PlayerContact
