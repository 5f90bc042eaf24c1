#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/UI/CanvasBatchedMesh.h"
#include "Runtime/UI/CanvasElementList.h"

class Camera;
class Transform;
class Material;
class RectTransform;
struct MessageIdentifier;

// Owns a tree of canvas elements: every canvas renderer below it up to the
// next nested canvas. A canvas is a root canvas, listed by the canvas
// manager, or nested in a parent canvas, whose render mode, camera and scale
// factor it then uses.
class Canvas : public Behaviour
{
    ORVEL_OBJECT_CLASS(Canvas, Behaviour, 223)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum RenderMode : int32_t
    {
        kRenderModeScreenSpaceOverlay = 0,
        kRenderModeScreenSpaceCamera = 1,
        kRenderModeWorldSpace = 2,
    };

    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    // Enable and disable: the canvas takes and leaves its place among the
    // root canvases or in its parent's nested list.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
    // An enabled canvas whose elements keep their canvas-space geometry when
    // it moves marks its renderers itself on a plain move of its transform.
    bool TakesOverPlainMovesBelow() const override;

    // The last canvas of the parent chain.
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    Transform* GetTransformPtr() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }

    // The root's mode; a camera canvas whose camera does not resolve counts
    // as an overlay.
    int GetRenderMode() const;
    Camera* GetCamera() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    // The first canvas up the chain that overrides pixel snapping decides,
    // else the root.
    bool GetPixelPerfect() const;
    int GetRenderOrder() const;
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    float GetOrderInParent() const { return m_OrderInParent; }

    // Forwarded to the root, never below 0.0001; NaN and an equal value
    // change nothing. A change tells the root's hierarchy of new dimensions.
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float pixelsPerUnit);

    void SetRenderMode(int renderMode) { m_RenderMode = renderMode; }
    void SetCamera(Camera* camera);
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    void SetPixelPerfect(bool pixelPerfect) { m_PixelPerfect = pixelPerfect; }
    void SetOverridePixelPerfect(bool overridePixelPerfect) { m_OverridePixelPerfect = overridePixelPerfect; }
    // Takes effect through CheckConsistency, as a change from data does.
    void SetOverrideSorting(bool overrideSorting);
    void SetSortingOrder(int order) { m_SortingOrder = static_cast<int16_t>(order); }
    void SetSortingLayerID(uint32_t uniqueId);

    // Screen-space canvases without a parent canvas take the screen's (or
    // their camera's) size and scale; nested canvases are fitted in turn,
    // with camera placement.
    void FitToScreen(bool placeCamera);
    // A root camera canvas moves before its camera, unless the camera lies
    // in the canvas's own hierarchy; the change bits it caused join `mask`.
    void PlaceInFrontOfCamera(int& mask);

    // Finds the nearest active and enabled canvas above and moves this canvas
    // between the root list and the parents' nested lists accordingly.
    void UpdateParentCanvas();

    // The element list's flags: its batches must be rebuilt (dirty), and it
    // must be collected again from the hierarchy (rebuild).
    bool IsElementListDirty() const { return m_Elements.dirty; }
    bool NeedsElementRebuild() const { return m_Elements.rebuild; }
    void SetElementRebuild() { m_Elements.rebuild = true; m_Elements.dirty = true; }
    CanvasElementList& GetElementList() { return m_Elements; }
    const CanvasElementList& GetElementList() const { return m_Elements; }
    const CanvasBatchedMeshMap& GetBatchedMeshes() const { return m_BatchedMeshes; }

    // Collects the canvas renderers of the hierarchy into the element list,
    // with the unmask element of each mask after its last descendant and a
    // placeholder where each nested canvas first appears; then gives every
    // element of the canvas tree its depth.
    void RebuildElements();
    // The product of the canvas groups' alphas from this canvas up to its
    // parent canvas, times the parent's.
    float GetInheritedAlpha() const;
    // Rebuilds elements and batches where flagged; whether any batch exists.
    bool UpdateBatches();
    // Draws an overlay canvas straight to the device, nested canvases at
    // their placeholders.
    void DrawOverlay();
    // Hands every batch to the cameras as a one-frame renderer numbered by
    // `counter`; `camera` none goes to every camera.
    void SubmitToCameras(Camera* camera, uint16_t& counter);
    // The union of the batched meshes' bounds and the nested canvases'.
    AABB GetCombinedBounds();
    // Screen-sized orthographic projection times the canvas's local-to-world.
    Matrix4x4f GetOverlayProjection() const;

private:
    void AssignElementDepths(int& counter);
    void SortNestedCanvases();
    void AddNestedPlaceholder(Canvas& nested);
    // Both run script code (through the log) between their steps; `life`
    // and `alive` tell whether what they work on still stands.
    void DrawOverlayBatches(const ObjectLifeCheck& life);
    void SubmitBatches(Camera* camera, uint16_t& counter, const std::function<bool()>& alive);
    // The nested canvases as they stand, and the one taken at `index` while
    // it still lives and is still nested here (else null).
    void TakeNestedCanvases(ObjectSnapshot<Canvas>& taken) const;
    Canvas* StillNested(const ObjectSnapshot<Canvas>& taken, size_t index) const;
    void MarkBoundsDirtyUpwards();
    void ReleaseBatches();
    // The canvas whose sorting decides this one's: the nearest one up the
    // chain that overrides sorting, else the root.
    const Canvas& GetSortingCanvas() const;
    void OnTransformChanged(int mask);
    // Not a pixel-perfect screen canvas: a move leaves the elements'
    // canvas-space geometry, only their matrices are refreshed.
    bool MovesElementsAlong() const;
    void OnCanvasHierarchyChanged();
    void SendToHierarchy(const MessageIdentifier& message);
    void RemoveFromNested(Canvas& nested);
    // Out of the root list or the parent's nested list, whichever holds it.
    void LeaveListedPlace();
    bool IsNested(const Canvas& nested) const;

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    uint32_t m_SortingLayerID;
    int16_t m_SortingOrder;

    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    Canvas* m_ParentCanvas;
    float m_OrderInParent;
    std::vector<Canvas*> m_NestedCanvases;
    CanvasElementList m_Elements;
    CanvasBatchedMeshMap m_BatchedMeshes;
    MinMaxBox m_CombinedBounds;
    bool m_BoundsDirty;
    int16_t m_CachedSortingLayerValue;
};

// The shared materials of canvas graphics and texts, made on first use from
// "UI/Default" and "UI/Default Font"; null when the shader is not found.
Material* GetDefaultCanvasMaterial();
Material* GetDefaultCanvasTextMaterial();
