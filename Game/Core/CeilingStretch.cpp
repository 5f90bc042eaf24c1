/*
 * Runs once at Start: measures the gap to the ceiling, applies it as the vertical scale, then
 * moves the object into a shared container, which is created if it is not there yet.
 */
#include "Game/Core/CeilingStretch.h"
#include <cmath>
#include "Game/Core/MenuEventSource.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/PhysicsClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
constexpr float kCeilingProbeDistance = 20.0F;
}

void CeilingStretch::Start()
{
    Ref<E::Transform> transform = get_transform();
    const E::Vector3 position = transform->get_position();
    float top = 0.0F;
    E::RaycastHit2D hit = E::Physics2D::Raycast(E::Vector2{position.x, position.y}, E::Vector2{0.0F, 1.0F},
                                                kCeilingProbeDistance, E::LayerMask::ToInt(ceilingMask));
    // The height is that of the hit object's origin, not the point where the ray met it.
    if (hit)
        top = hit.get_hitTransform()->get_position().y;
    // From y 2 to a ceiling at 9 the scale is 7; x and z become 1.
    transform->set_localScale(E::Vector3{1.0F, std::fabs(position.y - top), 1.0F});
    transform->set_parentTransform(nullptr);

    Ref<E::Transform> uiRoot = HudUiRoot();
    Ref<System::String> containerName = Durnex::NewString(N::kStretchedObjects);
    Ref<E::Transform> container = uiRoot->FindByName(containerName);
    if (!container)
    {
        container = Durnex::New<E::GameObject>(containerName)->get_transform();
        container->set_parentTransform(uiRoot);
    }
    transform->set_parentTransform(container);
}
