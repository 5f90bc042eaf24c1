/*
 * Owns the outline paths of a polygon collider and decides where they come from: loaded data,
 * script edits, a sprite's outline or a generated regular polygon. Everything ends up in m_Poly,
 * which the base class reads through GetPaths when it builds fixtures. SetPathCount and SetPath
 * rebuild the fixtures at once, while the reset methods and MakeRegularPolygon only change the
 * paths.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Physics2D/GameObjectLocalAABB.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
constexpr int kDefaultCorners = 5;
// What a collider added next to a sprite asks of the sprite's outline: the
// alpha a pixel must exceed, holes kept, and how much detail survives.
constexpr float kSpriteAlphaThreshold = 200.0f;
constexpr uint8_t kSpriteKeepsHoles = 1;
constexpr float kSpriteDetail = 0.25f;

// The stored form of the paths: "Polygon2D" { "m_Paths": vector of vector of Vector2f }.
struct SerializedPolygon2D
{
    static const char* TypeName() { return "Polygon2D"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(paths, "m_Paths");
    }

    DynamicArray<DynamicArray<Vector2f>> paths;
};
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PolygonCollider2D, &ProduceObject<PolygonCollider2D>, false)

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The paths are plain points and hold no object references, so a pass that remaps references
    // is done after the base class.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    SerializedPolygon2D stored;
    if constexpr (!TransferFunction::kIsReading)
    {
        // Writing goes through a copy in the stored layout, one inner array per path, which leaves
        // m_Poly itself untouched.
        stored.paths.ResizeInitialized(m_Poly.GetPaths().size());
        for (size_t p = 0; p < stored.paths.size(); ++p)
        {
            const OutlinePath& path = m_Poly.GetPath(static_cast<int>(p));
            stored.paths[p].Reserve(path.size());
            for (const Vector2f& point : path)
                stored.paths[p].PushBack(point);
        }
    }
    transfer.Transfer(stored, "m_Poly");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.ForgetDataOfLastChild();
    if constexpr (TransferFunction::kIsReading)
    {
        OutlinePaths& paths = m_Poly.GetPaths();
        // Cleared before resizing so that every path starts empty; otherwise the points pushed
        // below would follow those already there.
        paths.Clear();
        paths.ResizeInitialized(stored.paths.size());
        for (size_t p = 0; p < stored.paths.size(); ++p)
        {
            paths[p].Reserve(stored.paths[p].size());
            for (const Vector2f& point : stored.paths[p])
                paths[p].PushBack(point);
        }
    }
}
ORVEL_INSTANTIATE_TRANSFER(PolygonCollider2D);

void PolygonCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    MakeRegularPolygon(kDefaultCorners, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void PolygonCollider2D::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(gameObject->FindComponentExactClass(SpriteRenderer::kClassID));
    // Resolving the sprite, reading its texture and the renderer's bounds may
    // log, and a script log handler may destroy this collider there: the
    // outline is made aside and nothing of the collider is touched after.
    const ObjectLifeCheck life(*this);
    if (Sprite* sprite = renderer != nullptr ? renderer->GetSprite() : nullptr)
    {
        // The outline service takes, in order: the alpha threshold, the hole
        // flag and the detail.
        Polygon2D outline;
        outline.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f), kSpriteAlphaThreshold, kSpriteKeepsHoles, kSpriteDetail);
        // This check must come before m_Poly is assigned, since the member is gone if the collider
        // was destroyed while the outline was made.
        if (!life.IsAlive())
            return;
        // A sprite that yields no path falls through to the polygon fitted to the bounds.
        if (outline.GetPathCount() > 0)
        {
            m_Poly = std::move(outline);
            return;
        }
    }
    // Needed even when no sprite was found, because looking it up may already have run a log
    // handler.
    if (!life.IsAlive())
        return;
    AABB bounds;
    const bool fits = GetColliderFitBounds(*gameObject, bounds);
    if (!life.IsAlive())
        return;
    if (fits)
    {
        float radius = std::max(bounds.GetExtent().x, bounds.GetExtent().y);
        // Written as a negated test so that a NaN radius is caught along with zero. Extents of (2,
        // 0.5) give radius 2, the larger side.
        if (!(radius > 0.0f))
            radius = 1.0f;
        MakeRegularPolygon(kDefaultCorners, Vector2f(radius, radius), Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
        return;
    }
    MakeRegularPolygon(kDefaultCorners, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void PolygonCollider2D::MakeRegularPolygon(int corners, const Vector2f& scale, const Vector2f& offset)
{
    OutlinePath path;
    // A negative count is treated as 0, which leaves one empty path, and CreateShapes builds
    // nothing from that.
    const int count = std::max(corners, 0);
    path.Reserve(static_cast<size_t>(count));
    // A full turn divided by the corners: 5 corners give about 1.257 radians, or 72 degrees. The
    // inner max avoids a division by zero.
    const float step = 6.2831855f / static_cast<float>(std::max(count, 1));
    float angle = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Sine for x and cosine for y put angle 0 at the top. With scale 1 and no offset the first
        // corner is (0, 1) and the second about (0.951, 0.309).
        path.PushBack(Vector2f(std::sin(angle) * scale.x + offset.x, std::cos(angle) * scale.y + offset.y));
        angle += step;
    }
    m_Poly.SetPathCount(1);
    m_Poly.SetPath(0, path);
}

// Each call rebuilds the fixtures, so changing the count and then several paths costs one rebuild
// per call.
void PolygonCollider2D::SetPathCount(int count)
{
    m_Poly.SetPathCount(count);
    RecreateShapes(true, nullptr);
}

void PolygonCollider2D::SetPath(int index, const OutlinePath& points)
{
    m_Poly.SetPath(index, points);
    RecreateShapes(true, nullptr);
}
