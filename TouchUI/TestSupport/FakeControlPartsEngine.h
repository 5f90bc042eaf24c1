/*
 * Stands in for the engine that makes, places and destroys the parts of controls, keeping
 * positions consistent across three places. SetLocalPosition is the centre of this: it stores the
 * local position, composes the matrices in the control engine's record and copies them to the
 * sprite engine's record through Mirror. Creating a child and placing an object both go through
 * it. Matrices are composed when an object itself moves, so a parent has to be placed before its
 * children.
 */
#pragma once
// The engine of the controls' own parts for tests, over the fake control
// engine's object records and the recording sprite engine's: a child sprite
// is made by the recording sprite engine from its class name, placed under
// its parent's object and woken; local positions compose with the parent's
// matrices (translation only), and both engines' records follow every move.
// The platform value is a field (the Linux player's, 13, until a test sets
// another).
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "TouchUI/Controls/ControlPartsEngine.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/TestSupport/FakeControlEngine.h"
#include "TouchUI/TestSupport/TextBench.h"

namespace kit_test
{
// The control engine passed in supplies the object records and the dead set, so both engines have
// to be used as a pair built over the same text bench.
class FakeControlPartsEngine : public ControlPartsEngine
{
public:
    FakeControlPartsEngine(TextBench& bench, FakeControlEngine& controls) : m_Bench(bench), m_Controls(controls)
    {
        // The makers capture this, which is one reason the engine cannot be copied. The map is
        // public, so a test can add a class or replace one of these.
        makers["SliderKnob"] = [this](const std::string& name) { return m_Bench.sprites.NewSprite<SliderKnob>(name); };
        makers["StateSprite"] = [this](const std::string& name) { return m_Bench.sprites.NewSprite<StateSprite>(name); };
        m_Previous = SetControlPartsEngine(this);
    }
    ~FakeControlPartsEngine() override { SetControlPartsEngine(m_Previous); }
    FakeControlPartsEngine(const FakeControlPartsEngine&) = delete;
    FakeControlPartsEngine& operator=(const FakeControlPartsEngine&) = delete;

    SpriteRoot* CreateChildSprite(OrvelEngine::DurnexBehaviour& parent, const std::string& name, OrvelEngine::Vector3 localPosition,
                                  const char* className) override
    {
        auto maker = makers.find(className);
        // An unknown class name gives null, and nothing is created or logged.
        if (maker == makers.end())
            return nullptr;
        SpriteRoot* sprite = maker->second(name);
        FakeControlObject& object = m_Controls.ObjectOf(*sprite);
        // The parent must be set before SetLocalPosition, which composes with the parent's
        // matrices, and the position before Awake, so that the sprite wakes in its final place.
        // Each creation therefore also adds to localMoves.
        object.parent = &m_Controls.ObjectOf(parent);
        object.layer = object.parent->layer;
        SetLocalPosition(*sprite, localPosition);
        sprite->Awake();
        created.push_back(sprite);
        return sprite;
    }
    void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component) override
    {
        destroyed.push_back(&component);
        // Marked dead before the sprite engine acts, so code run by the destruction already gets
        // false from IsLive for this component.
        m_Controls.dead.insert(&component);
        m_Bench.sprites.DestroyObjectOf(component);
    }
    // Keeps the world position and works out a new local one: a child at (5, 2, 0) under a parent
    // moved to (3, 0, 0) gets (2, 2, 0). The child's matrices stay as they are, so there is
    // nothing to mirror, and localMoves does not count the change.
    void SetParent(OrvelEngine::DurnexBehaviour& child, OrvelEngine::DurnexBehaviour& parent) override
    {
        const OrvelEngine::Vector3 world = WorldPosition(child);
        FakeControlObject& object = m_Controls.ObjectOf(child);
        object.parent = &m_Controls.ObjectOf(parent);
        m_Local[&child] = object.parent->worldToLocal.TransformPointAffine(world);
    }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::DurnexBehaviour& component) override
    {
        // A stored position wins over the matrices. MoveTo on the record does not update it, so an
        // object that already has a stored position should be moved with SetLocalPosition or
        // Place. Without one, the position is derived from the world position and the parent.
        auto found = m_Local.find(&component);
        if (found != m_Local.end())
            return found->second;
        FakeControlObject& object = m_Controls.ObjectOf(component);
        const OrvelEngine::Vector3 world = WorldPosition(component);
        return object.parent != nullptr ? object.parent->worldToLocal.TransformPointAffine(world) : world;
    }
    void SetLocalPosition(OrvelEngine::DurnexBehaviour& component, OrvelEngine::Vector3 p) override
    {
        ++localMoves;
        // A NaN or infinite position is counted once per call and then stored like any other, so a
        // test checks nonFiniteMoves to notice it.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            ++nonFiniteMoves;
        m_Local[&component] = p;
        FakeControlObject& object = m_Controls.ObjectOf(component);
        const OrvelEngine::Matrix4x4 parentToWorld =
            object.parent != nullptr ? object.parent->localToWorld : OrvelEngine::Matrix4x4::get_identityMatrix();
        const OrvelEngine::Matrix4x4 worldToParent =
            object.parent != nullptr ? object.parent->worldToLocal : OrvelEngine::Matrix4x4::get_identityMatrix();
        // The parent's matrix goes on the left: with a parent at (3, 0, 0) and p = (2, 2, 0), the
        // object lands at (5, 2, 0). The inverse reverses the order, first undoing the parent and
        // then p. Rotation and scale can come only from the parent's matrix.
        object.localToWorld = Multiply(parentToWorld, Translation(p));
        object.worldToLocal = Multiply(Translation(OrvelEngine::Vector3{-p.x, -p.y, -p.z}), worldToParent);
        Mirror(component, object);
    }
    OrvelEngine::Vector3 LocalScale(OrvelEngine::DurnexBehaviour& component) override
    {
        // Set by tests only and not composed into the matrices, so an entry here does not change
        // LossyScale.
        auto found = localScale.find(&component);
        return found != localScale.end() ? found->second : OrvelEngine::Vector3{1.0F, 1.0F, 1.0F};
    }
    OrvelEngine::Vector3 WorldPosition(OrvelEngine::DurnexBehaviour& component) override
    {
        const OrvelEngine::Matrix4x4& m = m_Controls.ObjectOf(component).localToWorld;
        return OrvelEngine::Vector3{m.e03, m.e13, m.e23};
    }
    OrvelEngine::Quaternion WorldRotation(OrvelEngine::DurnexBehaviour& component) override
    {
        auto found = rotation.find(&component);
        return found != rotation.end() ? found->second : OrvelEngine::Quaternion{0.0F, 0.0F, 0.0F, 1.0F};
    }
    OrvelEngine::Vector3 LossyScale(OrvelEngine::DurnexBehaviour& component) override
    {
        const OrvelEngine::Matrix4x4& m = m_Controls.ObjectOf(component).localToWorld;
        // The scale on each axis is the length of that matrix column: a first column of (0, 2, 0)
        // gives x = 2 even though it is rotated. Lengths are not negative, so a mirrored axis of
        // -1 reads as 1.
        return OrvelEngine::Vector3{std::sqrt(m.e00 * m.e00 + m.e10 * m.e10 + m.e20 * m.e20),
                                    std::sqrt(m.e01 * m.e01 + m.e11 * m.e11 + m.e21 * m.e21),
                                    std::sqrt(m.e02 * m.e02 + m.e12 * m.e12 + m.e22 * m.e22)};
    }
    int32_t Platform() override { return platform; }

    // A component's object put at a world position at the scene root (both
    // engines' records).
    void Place(OrvelEngine::DurnexBehaviour& component, OrvelEngine::Vector3 world)
    {
        FakeControlObject& object = m_Controls.ObjectOf(component);
        // With the parent cleared first, the local position is the world position. The call counts
        // in localMoves like any other move.
        object.parent = nullptr;
        SetLocalPosition(component, world);
    }

    static OrvelEngine::Matrix4x4 Translation(OrvelEngine::Vector3 p)
    {
        OrvelEngine::Matrix4x4 m = OrvelEngine::Matrix4x4::get_identityMatrix();
        m.e03 = p.x;
        m.e13 = p.y;
        m.e23 = p.z;
        return m;
    }
    static OrvelEngine::Matrix4x4 Multiply(const OrvelEngine::Matrix4x4& a, const OrvelEngine::Matrix4x4& b)
    {
        // Reads the matrices as sixteen consecutive floats starting at e00, so it depends on the
        // field order of Matrix4x4. For two translations of 3 and 2 along x, element 12 is 1 * 2 +
        // 3 * 1 = 5.
        const float* x = &a.e00;
        const float* y = &b.e00;
        OrvelEngine::Matrix4x4 r = a;
        float* out = &r.e00;
        // Column-major storage: element (row i, column j) at j * 4 + i.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                float sum = 0.0F;
                for (int k = 0; k < 4; ++k)
                    sum += x[k * 4 + i] * y[j * 4 + k];
                out[j * 4 + i] = sum;
            }
        return r;
    }

    std::map<std::string, std::function<SpriteRoot*(const std::string&)>> makers;
    std::vector<SpriteRoot*> created;
    std::vector<const void*> destroyed;
    std::map<const OrvelEngine::DurnexBehaviour*, OrvelEngine::Vector3> localScale;
    std::map<const OrvelEngine::DurnexBehaviour*, OrvelEngine::Quaternion> rotation;
    int32_t platform = 13;
    int localMoves = 0;
    int nonFiniteMoves = 0;

private:
    // The sprite engine keeps its own position and matrices, so without this copy sprites would
    // still report their old place after a move.
    void Mirror(OrvelEngine::DurnexBehaviour& component, FakeControlObject& object)
    {
        RecordingObject& record = m_Bench.sprites.ObjectOf(component);
        record.position = OrvelEngine::Vector3{object.localToWorld.e03, object.localToWorld.e13, object.localToWorld.e23};
        record.localToWorld = object.localToWorld;
        record.worldToLocal = object.worldToLocal;
    }

    TextBench& m_Bench;
    FakeControlEngine& m_Controls;
    ControlPartsEngine* m_Previous = nullptr;
    // The last local position set for each component, either directly or by SetParent.
    std::map<const OrvelEngine::DurnexBehaviour*, OrvelEngine::Vector3> m_Local;
};
} // namespace kit_test
