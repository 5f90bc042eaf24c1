#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/CanvasElementList.h"

class Canvas;
class Material;
class Texture;

// The native half of a drawable UI element: the vertices, colour, material,
// texture and mask state the script side hands it. Changes are recorded in
// dirty flags and copied into the canvas's element records only when the
// canvas next updates.
class CanvasRenderer : public Component
{
    ORVEL_OBJECT_CLASS(CanvasRenderer, Component, 222)
    ORVEL_OBJECT_TRANSFERS()
public:
    // What waits to be copied into the elements.
    enum DirtyFlags : uint16_t
    {
        kDirtyRect = 0x001,
        kDirtyMatrix = 0x002,
        kDirtyBounds = 0x004,
        kDirtyMaterial = 0x008,
        kDirtyMaskKind = 0x010,
        kDirtyVertices = 0x020,
        kDirtyColor = 0x040,
        kDirtyGroupAlpha = 0x080,
        kDirtyOrder = 0x100,
        // Copied even while the game object is inactive in the hierarchy.
        kDirtyApplyWhenInactive = 0x200,
        // Matrix and rect changes also make the canvas rebuild its batches.
        kDirtyRebatch = 0x400,
        kDirtyAllElementFields = 0x1ff,
    };

    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;

    // The script side's operations. Each marks the renderer dirty in its
    // canvas; setting the same colour again still rebatches.
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetIsMask(bool isMask);
    bool IsMask() const { return m_IsMask; }
    void SetMaterial(Material* material, Texture* texture);
    // A negative count counts as 0.
    void SetVertices(const UIVertex* vertices, int count);
    // Vertices, colour, material and texture back to none; reaches the
    // element even while inactive.
    void Clear();
    // The main element's depth in its canvas tree; -1 outside a canvas.
    int GetAbsoluteDepth() const;

    int GetVertexCount() const { return static_cast<int>(m_Vertices.Size()); }
    const UIVertex* GetVertices() const { return m_Vertices.Empty() ? nullptr : m_Vertices.Data(); }
    int GetMaterialId() const { return m_MaterialId; }
    int GetMaskMaterialId() const { return m_MaskMaterialId; }
    int GetUnmaskMaterialId() const { return m_UnmaskMaterialId; }
    int GetTextureId() const { return m_TextureId; }
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    Canvas* GetCanvas() const { return m_Canvas.Get(); }
    const CanvasElementSlot& GetMainSlot() const { return m_MainSlot; }
    const CanvasElementSlot& GetUnmaskSlot() const { return m_UnmaskSlot; }

    // The canvas's side. Appends an element (kind: regular, mask or unmask)
    // when the renderer's own canvas is `canvas`.
    void AttachToCanvas(Canvas& canvas, int kind);
    // Copies the pending changes into the linked elements. `canvasTransform`,
    // when given, is the transform of the canvas whose list is applied: an
    // element that only moved with it takes its canvas-space matrix from the
    // local matrices below that transform, without the world matrices.
    void ApplyChanges(const Transform* canvasTransform = nullptr);
    // The canvas moved in change walk `walk` (Transform::GetChangeWalkSerial):
    // an inherited change heard in that same walk only refreshes matrices.
    void MarkMovedWithCanvas(uint32_t walk)
    {
        m_MovedWithCanvas = true;
        m_MovedWithCanvasWalk = walk;
    }
    // A plain move of `canvas` that the canvas took over: marks the matrix
    // and rectangle to be refreshed and joins `waiting`, the canvas's list
    // of waiting renderers (CanvasManager::GetWaitingRenderers).
    void TakeMoveWithCanvas(Canvas& canvas, uint32_t walk, std::vector<CanvasRenderer*>& waiting);
    // Hints for the canvas's pass over many waiting renderers, asking the
    // cache ahead for what ApplyChanges reads, one step of the chain at a
    // time: the renderer itself; its game object and main element; the
    // game object's component list; the transform. Nothing is changed or
    // resolved.
    enum PrefetchStep
    {
        kPrefetchRenderer,
        kPrefetchGameObjectAndElement,
        kPrefetchComponentList,
        kPrefetchTransform,
    };
    void PrefetchForApply(PrefetchStep step) const;

    // The canvas whose dirty list holds this renderer (the canvas manager's).
    Canvas* GetWaitingFor() const { return m_WaitingFor; }
    void SetWaitingFor(Canvas* canvas) { m_WaitingFor = canvas; }

    // Slot depths are given by the canvas's depth pass.
    CanvasElementSlot& GetMainSlotForWriting() { return m_MainSlot; }

private:
    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged();
    void AddDirty(uint16_t flags);
    // The nearest canvas in the parents, stored.
    Canvas* LookUpCanvas();
    // Sets the rebuild flag of `canvas` and of its parents up to the first
    // one whose element list is not empty.
    static void RequestRebuildUpwards(Canvas& canvas);
    void CreateStencilMaterials();
    void DestroyStencilMaterials();
    // Points the linked elements at the current array: an element never
    // keeps a pointer into a freed one.
    void RelinkVertices();

    // First, beside the game object link: what a canvas move and the apply
    // pass read and write, in as few cache lines as they can share.
    uint16_t m_DirtyFlags;
    bool m_IsMask;
    bool m_MovedWithCanvas;
    uint32_t m_MovedWithCanvasWalk;
    Canvas* m_WaitingFor;
    CanvasElementSlot m_MainSlot;
    CanvasElementSlot m_UnmaskSlot;
    ColorRGBA m_Color;
    DynamicArray<UIVertex> m_Vertices;
    int32_t m_MaterialId;
    int32_t m_MaskMaterialId;
    int32_t m_UnmaskMaterialId;
    int32_t m_TextureId;
    // Held by instance id: a destroyed canvas resolves to none.
    PPtr<Canvas> m_Canvas;
};
