#pragma once
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// The engine objects the 3D collider calls hand around by reference. Scripts
// reach nothing of them here beyond the members of Object and Component.

// OrvelEngine.Rigidbody: the body a collider reports as attached.
class Rigidbody : public Component
{
};

// OrvelEngine.PhysicMaterial: friction and bounciness shared by colliders.
class PhysicMaterial : public Object
{
};

// OrvelEngine.TerrainData as the terrain collider and the terrain take it.
class TerrainData : public Object
{
public:
    // Whether the game object is among the terrains that use this data.
    bool HasUser(Ref<GameObject> user);
};
} // namespace OrvelEngine
