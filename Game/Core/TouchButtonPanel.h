#pragma once
// What the two on-screen button panels share: the kit control and sprite
// lookups, the nearest-button query (a sphere of radius 1 on the
// "TouchButtons" layer around the pointer's hit point), the colours, and
// dragging a button by its edit handle on a quarter-unit grid.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Sprites/SpriteRoot.h"

class TouchButtonPanel : public OrvelEngine::DurnexBehaviour
{
public:
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;
    using SpriteRef = Durnex::Ref<SpriteRoot>;

    // Fields, in the order scenes store them.
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Collider>>> hits;
    TransformRef touched;
    int32_t buttonLayerMask = 0;
    OrvelEngine::Color pressedColor{1.0F, 1.0F, 1.0F, 1.0F};
    OrvelEngine::Color idleColor{1.0F, 1.0F, 1.0F, 0.5F};
    OrvelEngine::Color handleActiveColor{1.0F, 0.0F, 0.0F, 1.0F};
    OrvelEngine::Color handleIdleColor{1.0F, 0.0F, 0.0F, 0.5F};
    OrvelEngine::Vector3 dragStartPointer{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 dragStartPosition{0.0F, 0.0F, 0.0F};

    static constexpr float kQueryRadius = 1.0F;
    static constexpr float kDragGrid = 4.0F;

    void Awake();

    // `touched` = the transform nearest to `point` among the colliders of
    // the query; ties go to the first in the query's order.
    void FindNearest(OrvelEngine::Vector3 point);

    // The kit control on an object; a missing one raises the cast error.
    static IUIObject* ControlOn(const TransformRef& holder);
    static void AddInputDelegate(IUIObject* control, InputDelegate::Entry entry);
    static void RemoveInputDelegate(IUIObject* control, InputDelegate::Entry entry);
    static SpriteRef SpriteOn(const TransformRef& holder);
    static TransformRef TransformOf(IUIObject* control);
    static void Paint(const SpriteRef& sprite, OrvelEngine::Color color);
    static bool Same(const TransformRef& a, const TransformRef& b);
    static void SetActive(const TransformRef& holder, bool active);
    // Round to nearest, exact halves to the even neighbour.
    static float RoundHalfEven(float value);

protected:
    // One step of a handle drag over `count` handles of this panel.
    void DragHandle(const POINTER_INFO& ptr, const TransformRef* handleTargets, const SpriteRef* handleSprites, int count);
};
