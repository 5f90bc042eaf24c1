#pragma once
// Adding colliders the way the engine adds components, and reading back the
// fixtures they made.
#include <box2d/box2d.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

template<class T>
T& AddCollider(GameObject& gameObject)
{
    std::string error;
    Component* component = AddComponent(gameObject, T::kClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<T*>(component);
}

inline b2Fixture* OnlyFixture(const Collider2D& collider)
{
    EXPECT_EQ(collider.GetFixtures().size(), 1u);
    return collider.GetFixtures().size() == 1 ? collider.GetFixtures()[0] : nullptr;
}

// The polygon's vertices, in its body's frame.
inline std::vector<b2Vec2> PolygonOf(const b2Fixture& fixture)
{
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture.GetShape());
    return std::vector<b2Vec2>(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
}

inline bool HasVertexNear(const std::vector<b2Vec2>& vertices, float x, float y)
{
    for (const b2Vec2& v : vertices)
    {
        if (std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f)
            return true;
    }
    return false;
}
