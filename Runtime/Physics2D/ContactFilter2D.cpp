/*
 * Decides for the library whether a pair of fixtures may touch, going from the body types through
 * the owning colliders to the layer table and stopping at the first test that settles it.
 */
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/FixtureCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// A collider without a game object counts as layer 0.
int LayerOf(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}
} // namespace

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const bool eitherDynamic = fixtureA->GetBody()->GetType() == b2_dynamicBody || fixtureB->GetBody()->GetType() == b2_dynamicBody;
    if (!eitherDynamic && !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = ColliderOfFixture(*fixtureA);
    Collider2D* colliderB = ColliderOfFixture(*fixtureB);
    // A fixture that no collider made has neither an enabled state nor a layer to ask, so the pair
    // passes.
    if (colliderA == nullptr || colliderB == nullptr)
        return true;
    if (!colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const Physics2DSettings* settings = Physics2DSettings::Get();
    if (settings == nullptr)
        return true;
    return !settings->GetIgnoreLayerCollision(LayerOf(*colliderA), LayerOf(*colliderB));
}
