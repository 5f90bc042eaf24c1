#pragma once
#include "ScriptAPI/MathValues.h"
#include "ScriptUI/Events/UIEventRouter.h"
#include "ScriptUI/Graphics/UIGraphic.h"

// The raycasters.
// OrvelEngine.UI.PhysicsRaycaster ("Event/Physics Raycaster") reports the 3D
// colliders under a pointer, nearest first;
// OrvelEngine.UI.Physics2DRaycaster ("Event/Physics 2D Raycaster") the 2D
// colliders, with their sprites' sorting. OrvelEngine.UI.GraphicRaycaster
// ("Event/Graphic Raycaster") sits on a canvas and reports its graphics
// under a pointer, front-most first, dropping those facing away or hidden
// behind colliders.
namespace ScriptUI
{
class PhysicsRaycaster : public UIRaycasterBase
{
public:
    Ref<E::Camera> cachedCamera;
    int32_t hitLayerMask;

    void ctor();

    void CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results) override;
    Ref<E::Camera> get_castCamera() override;
    int32_t get_castDepth();
    int32_t get_effectiveLayerMask();
    int32_t get_hitLayerMask() const { return hitLayerMask; }
    void set_hitLayerMask(int32_t mask) { hitLayerMask = mask; }

    // The ray through the pointer and how far it may reach; false without a camera.
    bool PointerRay(Ref<PointerEventInfo> record, E::Ray& ray, float& distance);
};

class Physics2DRaycaster : public PhysicsRaycaster
{
public:
    void ctor() { PhysicsRaycaster::ctor(); }
    void CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results) override;
};

enum class BlockingObjectKinds : int32_t
{
    NoBlocking = 0,
    Blocking2D = 1,
    Blocking3D = 2,
    BlockingAll = 3,
};

using GraphicList = System::Collections::Generic::List<Ref<UIGraphic>>;

class GraphicRaycaster : public UIRaycasterBase
{
public:
    bool ignoreReversedGraphics;
    BlockingObjectKinds blockingObjects;
    int32_t blockingMask;
    Ref<E::Canvas> m_Canvas;
    Ref<GraphicList> m_RaycastResults;

    void ctor();

    Ref<E::Canvas> GetCanvas();
    Ref<E::Camera> get_castCamera() override;
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    void CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results) override;
    bool get_ignoreReversedGraphics() const { return ignoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { ignoreReversedGraphics = value; }
    BlockingObjectKinds get_blockingObjects() const { return blockingObjects; }
    void set_blockingObjects(BlockingObjectKinds value) { blockingObjects = value; }

    static void CollectGraphicsUnderPoint(Ref<E::Canvas> canvas, Ref<E::Camera> camera, E::Vector2 screenPoint,
                                          Ref<GraphicList> output);
    static Ref<GraphicList> s_SortedGraphics;
};

void RegisterRaycasterClasses(Durnex::Image* image);
} // namespace ScriptUI
