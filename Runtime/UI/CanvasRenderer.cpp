/*
 * Holds what a graphic sets (vertices, colour, material, texture, mask state) and copies it later
 * into the elements its canvas keeps. Changes are recorded as dirty flags, and the renderer joins
 * its canvas's waiting list; ApplyChanges then writes the flagged fields into the main element
 * and, when attached, the unmask element. Elements point straight into the renderer's own vertex
 * block, so replacing or freeing that block must be followed by RelinkVertices unless both slots
 * have left their lists. A new parent, sibling order or mask state instead asks for a rebuild of
 * the element list, and AttachToCanvas flags the fields afresh.
 */
#include "Runtime/UI/CanvasRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Utilities/BlockCopy.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchedMesh.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
// Looked up on each use: the name table is the running engine's.
FastPropertyName CanvasStencilName()
{
    return FastPropertyName("_Stencil");
}
FastPropertyName CanvasStencilOpName()
{
    return FastPropertyName("_StencilOp");
}
FastPropertyName CanvasStencilReadMaskName()
{
    return FastPropertyName("_StencilReadMask");
}
FastPropertyName CanvasStencilWriteMaskName()
{
    return FastPropertyName("_StencilWriteMask");
}
FastPropertyName CanvasColorMaskName()
{
    return FastPropertyName("_ColorMask");
}

// Stencil operations as the shaders read them: 1 zero, 2 replace.
const float kCanvasStencilOpReplace = 2.0F;
const float kCanvasStencilOpZero = 1.0F;

// Null for a slot in no list, and also for an index outside the list's present elements. The
// pointer goes into the list's own storage, so it is looked up for each use and not kept.
CanvasElement* CanvasSlotElement(const CanvasElementSlot& slot)
{
    if (slot.list == nullptr || slot.elementIndex < 0 ||
        static_cast<size_t>(slot.elementIndex) >= slot.list->GetElements().Size())
        return nullptr;
    return &slot.list->GetElements()[slot.elementIndex];
}

// Vertex arrays of a text's size are written past the cache: the canvas
// reads them once, at its next batch build, and a copy through the cache
// would first read every destination line into the core's cache, pushing
// out the caller's layout data. A block past half that cache (a full
// 65535-vertex mesh) pushes it out through its own source reads anyway, so
// streaming it spares nothing and sends every byte to memory at memory
// speed; copied through the cache it stays in the shared cache, where the
// batch build and the next submission's copy find it.
const size_t kCanvasStreamedCopyMinBytes = 32768;
const size_t kCanvasStreamedCopyMaxBytes = 262144;

void CopyCanvasVertices(void* destination, const void* source, size_t bytes)
{
    // Both limits belong to the streamed range: 32768 and 262144 bytes are streamed, 32767 and
    // 262145 go through memcpy.
    if (bytes >= kCanvasStreamedCopyMinBytes && bytes <= kCanvasStreamedCopyMaxBytes)
        CopyPastCaches(destination, source, bytes);
    else
        std::memcpy(destination, source, bytes);
}

Transform* CanvasRendererTransform(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// The product of the local matrices from `transform` up to, without, the
// ancestor `stop`: the transform's matrix in the space of `stop`, what the
// world matrix times the inverse of stop's comes to. False when `stop` is
// not an ancestor.
bool CanvasMatrixBelow(const Transform& transform, const Transform& stop, Matrix4x4f& out)
{
    transform.CalculateLocalMatrix(out);
    // Each parent's local matrix is multiplied on the left, so for a child C under P under `stop`
    // the result is P * C. Starting from `stop` itself, the walk passes the root and returns
    // false. After false, `out` holds a partial product and must not be used.
    for (const Transform* above = transform.GetParent(); above != &stop; above = above->GetParent())
    {
        if (above == nullptr)
            return false;
        Matrix4x4f local;
        above->CalculateLocalMatrix(local);
        MultiplyMatrices4x4(local, out, out);
    }
    return true;
}
} // namespace

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_DirtyFlags(0),
      m_IsMask(false),
      m_MovedWithCanvas(false),
      m_MovedWithCanvasWalk(0),
      m_WaitingFor(nullptr),
      m_Color(1.0F, 1.0F, 1.0F, 1.0F),
      m_Vertices(label),
      m_MaterialId(0),
      m_MaskMaterialId(0),
      m_UnmaskMaterialId(0),
      m_TextureId(0)
{
    m_MainSlot.owner = this;
    m_UnmaskSlot.owner = this;
}

CanvasRenderer::~CanvasRenderer()
{
    // The slots leave their lists before the vertices are freed, because the elements hold raw
    // pointers into that block. The manager's waiting lists hold raw pointers to this renderer, so
    // it must leave them too.
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->Detach(m_MainSlot);
    if (m_UnmaskSlot.list != nullptr)
        m_UnmaskSlot.list->Detach(m_UnmaskSlot);
    m_Vertices.Clear();
    DestroyStencilMaterials();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetRenderer(*this);
}

void CanvasRenderer::RegisterClass()
{
    RegisterObjectClass<CanvasRenderer>(&ProduceObject<CanvasRenderer>, false);
}

void CanvasRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void CanvasRenderer::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data) {
            static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.GetInt());
        },
        MessageIdentifier::kIntParameter);
    // A plain move of an ancestor whose canvas took it over is marked by that
    // canvas (TakeMoveWithCanvas), all the handler would do.
    Transform::RegisterPlainMoveClass(kClassID, Transform::kLeavesPlainMovesToAncestors);
    RegisterMessageHandler(
        kClassID, kOnCanvasGroupChanged,
        [](Object* receiver, int, MessageData&) { static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged(); },
        MessageIdentifier::kNoParameter);
}

void CanvasRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // A renderer already in a list has its place, and one loaded from a file asks for nothing
    // here. What remains is a renderer that woke active by another way and is in no element list
    // yet, so the canvases above it must rebuild.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || m_MainSlot.list != nullptr ||
        (mode & kAwakeLoadedFromFile) != 0)
        return;
    if (Canvas* canvas = LookUpCanvas())
        RequestRebuildUpwards(*canvas);
}

void CanvasRenderer::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->rebuild = true;
}

// The canvas is the one cached by the last LookUpCanvas. Without a canvas the manager ignores the
// call, but the flags stay set and are applied once the renderer is attached and waiting again.
void CanvasRenderer::AddDirty(uint16_t flags)
{
    m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags | flags);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(m_Canvas.Get(), *this);
}

// Caches the result even when it is null, so a renderer moved out from under its canvas stops
// marking itself with the old one.
Canvas* CanvasRenderer::LookUpCanvas()
{
    GameObject* gameObject = GetGameObjectPtr();
    Canvas* canvas =
        gameObject != nullptr ? static_cast<Canvas*>(FindComponentInParents(*gameObject, Canvas::kClassID)) : nullptr;
    m_Canvas = PPtr<Canvas>(canvas);
    return canvas;
}

void CanvasRenderer::RequestRebuildUpwards(Canvas& canvas)
{
    canvas.SetElementRebuild();
    // Goes up through nested canvases and stops after the first parent that has elements of its
    // own. With C inside an empty B inside a filled A, all three are asked to rebuild, and
    // canvases above A are left alone.
    for (Canvas* parent = canvas.GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->SetElementRebuild();
        if (!parent->GetElementList().IsEmpty())
            break;
    }
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    if (!(m_Color == color))
        m_Color = color;
    // An equal colour marks the renderer as well; the comparison above spares only the assignment.
    AddDirty(kDirtyColor | kDirtyRebatch);
}

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    if (isMask)
        CreateStencilMaterials();
    else
        DestroyStencilMaterials();
    // The elements' maskKind is not flagged here. Passing a sibling order change asks the current
    // list for a rebuild, and attaching again flags the fields afresh.
    OnTransformChanged(kSiblingOrderChanged);
    AddDirty(kDirtyMaterial | kDirtyRebatch);
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    const int32_t materialId = material != nullptr ? material->GetInstanceID() : 0;
    const int32_t textureId = texture != nullptr ? texture->GetInstanceID() : 0;
    const bool materialChanged = materialId != m_MaterialId;
    const bool textureChanged = textureId != m_TextureId;
    if (materialChanged)
    {
        // The stencil materials are copies of the old material, so they go before new ones are
        // made; CreateStencilMaterials overwrites the ids and would lose track of the old copies.
        // A change of texture alone keeps them, since the texture is stored apart from the
        // material.
        m_MaterialId = materialId;
        DestroyStencilMaterials();
        if (m_IsMask)
            CreateStencilMaterials();
    }
    m_TextureId = textureId;
    if (materialChanged || textureChanged)
        AddDirty(kDirtyMaterial | kDirtyRebatch);
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    // Null vertices, or a count of 0 or less, mean no vertices. The same number as before skips
    // the whole resizing part, so the block stays where it is and the elements' pointers remain
    // valid.
    const size_t wanted = vertices != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
    bool allocationFailed = false;
    if (wanted != m_Vertices.Size())
    {
        // A block that holds the new count is kept (a text that gained or
        // lost a few quads copies into warm memory, not a fresh allocation);
        // one over four times the new count, or no vertices at all, is freed.
        const bool keepBlock = wanted != 0 && wanted <= m_Vertices.Capacity() && wanted >= m_Vertices.Capacity() / 4;
        // With room for 400 vertices, 100 to 400 stay in the block, while 99 or 401 free it and
        // reserve anew.
        if (keepBlock)
            m_Vertices.ResizeUninitialized(wanted);
        else
        {
            m_Vertices.Clear();
            // After a failed reservation the array stays empty. The relinking below then gives the
            // elements a null pointer and a count of 0, and the copy is skipped.
            if (wanted != 0 && !m_Vertices.Reserve(wanted))
                allocationFailed = true;
            else
                m_Vertices.ResizeUninitialized(wanted);
        }
        RelinkVertices();
    }
    if (!m_Vertices.Empty())
        CopyCanvasVertices(m_Vertices.Data(), vertices, m_Vertices.Size() * sizeof(UIVertex));
    AddDirty(kDirtyVertices | kDirtyBounds | kDirtyRect | kDirtyRebatch);
    // Reported once the renderer is in order: a script's log handler may
    // destroy it at once.
    if (allocationFailed)
        ErrorStringObject(FormatString("Canvas renderer could not allocate its %d vertices", count), GetInstanceID());
}

// Run straight after the block changed, because the elements may be read before the next
// ApplyChanges. The count may only shrink here: an element showing 8 vertices drops to 4 when 4
// remain, but stays at 8 when there are 12. ApplyChanges raises it, together with the new bounds.
void CanvasRenderer::RelinkVertices()
{
    const UIVertex* data = m_Vertices.Empty() ? nullptr : m_Vertices.Data();
    const int32_t count = static_cast<int32_t>(m_Vertices.Size());
    for (CanvasElementSlot* slot : {&m_MainSlot, &m_UnmaskSlot})
    {
        if (CanvasElement* element = CanvasSlotElement(*slot))
        {
            element->vertices = data;
            element->vertexCount = std::min(element->vertexCount, count);
            if (data == nullptr)
                element->vertexCount = 0;
        }
    }
}

void CanvasRenderer::Clear()
{
    // Freeing the vertices leaves the elements with a stale pointer, so relinking comes directly
    // after.
    m_Vertices.Clear();
    RelinkVertices();
    const ColorRGBA white(1.0F, 1.0F, 1.0F, 1.0F);
    if (!(m_Color == white))
        m_Color = white;
    if (m_MaterialId != 0)
    {
        m_MaterialId = 0;
        DestroyStencilMaterials();
        if (m_IsMask)
            CreateStencilMaterials();
    }
    m_TextureId = 0;
    // The mask state is kept. kDirtyApplyWhenInactive lets ApplyChanges pass its test for an
    // active object, so the elements are emptied even when the object was switched off first.
    AddDirty(kDirtyRect | kDirtyBounds | kDirtyMaterial | kDirtyVertices | kDirtyColor | kDirtyApplyWhenInactive |
             kDirtyRebatch);
}

// The depth in the slot counts only while the main slot is in a list; otherwise the answer is -1.
int CanvasRenderer::GetAbsoluteDepth() const
{
    return m_MainSlot.list != nullptr ? m_MainSlot.depth : -1;
}

// Looking up the canvas refreshes the cached one first, so the AddDirty below puts the renderer on
// the waiting list of the canvas it was attached to. A renderer whose nearest canvas is another
// one is not added.
void CanvasRenderer::AttachToCanvas(Canvas& canvas, int kind)
{
    if (LookUpCanvas() != &canvas)
        return;
    CanvasElementSlot& slot = kind == kCanvasElementUnmask ? m_UnmaskSlot : m_MainSlot;
    canvas.GetElementList().AddElement(&slot);
    AddDirty(kDirtyAllElementFields | kDirtyRebatch);
}

// Writes the flagged fields into both elements in an order that matters: the matrix and bounds
// come before the rectangle computed from them, and the mask kind before the material chosen by
// it. `canvasTransform` may be null; it only opens the shorter way to the matrix. When the
// function returns early, the flags are kept for a later call.
void CanvasRenderer::ApplyChanges(const Transform* canvasTransform)
{
    if (m_DirtyFlags == 0 || (m_MainSlot.list == nullptr && m_UnmaskSlot.list == nullptr))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if ((gameObject == nullptr || !gameObject->IsActiveInHierarchy()) && (m_DirtyFlags & kDirtyApplyWhenInactive) == 0)
        return;
    const uint16_t flags = m_DirtyFlags;
    const bool rebatch = (flags & kDirtyRebatch) != 0;
    CanvasElement* main = CanvasSlotElement(m_MainSlot);
    CanvasElement* unmask = CanvasSlotElement(m_UnmaskSlot);
    CanvasElement* const elements[2] = {main, unmask};
    CanvasElementList* const lists[2] = {m_MainSlot.list, m_UnmaskSlot.list};
    // Marks the list of each element present. Callers passing `rebatch` leave the lists alone when
    // the renderer merely moved along with its canvas; a change of content passes true.
    auto markDirty = [&](bool condition) {
        for (int i = 0; i < 2; ++i)
            if (elements[i] != nullptr && condition)
                lists[i]->dirty = true;
    };
    Transform* transform = CanvasRendererTransform(*this);

    if ((flags & kDirtyOrder) != 0)
    {
        if (main != nullptr)
            main->order = m_MainSlot.elementIndex;
        // The unmask element carries the index of the main element, not its own, and -1 when there
        // is no main element's list.
        if (unmask != nullptr)
            unmask->order = m_MainSlot.list != nullptr ? m_MainSlot.elementIndex : -1;
        markDirty(true);
    }
    if ((flags & kDirtyMatrix) != 0 && transform != nullptr)
    {
        // Moved with the canvas only (no rebatch): both elements sit in the
        // applied canvas's list, whose transform is an ancestor.
        Matrix4x4f belowCanvas;
        // Without a rebatch flag the matrix is built from the local matrices between renderer and
        // canvas, so the canvas's own move does not enter into it. When an element is missing, the
        // lists differ or the transform is not below the canvas, the world matrix and each list's
        // worldToCanvas are used instead.
        const bool onlyMovedWith = !rebatch && canvasTransform != nullptr && main != nullptr &&
                                   (unmask == nullptr || lists[1] == lists[0]) &&
                                   CanvasMatrixBelow(*transform, *canvasTransform, belowCanvas);
        if (onlyMovedWith)
        {
            main->toCanvas = belowCanvas;
            if (unmask != nullptr)
                unmask->toCanvas = belowCanvas;
        }
        else
        {
            const Matrix4x4f& localToWorld = transform->GetLocalToWorldMatrix();
            for (int i = 0; i < 2; ++i)
                if (elements[i] != nullptr)
                    MultiplyAffineMatrices(lists[i]->worldToCanvas, localToWorld, elements[i]->toCanvas);
        }
        markDirty(rebatch);
    }
    if ((flags & kDirtyVertices) != 0)
    {
        for (CanvasElement* element : elements)
            if (element != nullptr)
            {
                element->vertices = m_Vertices.Empty() ? nullptr : m_Vertices.Data();
                element->vertexCount = static_cast<int32_t>(m_Vertices.Size());
            }
        markDirty(true);
    }
    if ((flags & kDirtyBounds) != 0)
    {
        // Without vertices the minimum stays at +infinity and the maximum at -infinity, an
        // inverted box. Vertices at x 0, 10 and 4 give 0 and 10.
        Vector3f minimum(INFINITY, INFINITY, INFINITY);
        Vector3f maximum(-INFINITY, -INFINITY, -INFINITY);
        for (const UIVertex& vertex : m_Vertices)
        {
            minimum = Min(minimum, vertex.position);
            maximum = Max(maximum, vertex.position);
        }
        for (CanvasElement* element : elements)
            if (element != nullptr)
            {
                element->localMin = minimum;
                element->localMax = maximum;
            }
        markDirty(true);
    }
    if ((flags & kDirtyRect) != 0)
    {
        // Reads the matrix and bounds stored in the element, so a move without new vertices reuses
        // the bounds of an earlier call.
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->canvasRect = CanvasElementRectInCanvas(element->localMin, element->localMax, element->toCanvas);
        markDirty(rebatch);
    }
    if ((flags & kDirtyMaskKind) != 0)
    {
        if (main != nullptr)
            main->maskKind = m_IsMask ? kCanvasElementMask : kCanvasElementRegular;
        if (unmask != nullptr)
            unmask->maskKind = kCanvasElementUnmask;
        markDirty(true);
    }
    if ((flags & kDirtyColor) != 0)
    {
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->color = m_Color;
        markDirty(true);
    }
    if ((flags & kDirtyGroupAlpha) != 0)
    {
        Canvas* canvas = m_Canvas.Get();
        // The canvas's transform is handed over as the upper end of the walk for group alphas; it
        // is null when the renderer has no canvas.
        const Transform* stop = canvas != nullptr ? CanvasRendererTransform(*canvas) : nullptr;
        const float alpha = CombineCanvasGroupAlpha(transform, stop);
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->groupAlpha = alpha;
        markDirty(true);
    }
    if ((flags & kDirtyMaterial) != 0)
    {
        for (CanvasElement* element : elements)
        {
            if (element == nullptr)
                continue;
            // The kind comes from the element, not from m_IsMask, so the same loop serves both
            // elements. The stencil ids are 0 when no copy could be made.
            const int kind = element->maskKind;
            element->materialId = kind == kCanvasElementMask     ? m_MaskMaterialId
                                  : kind == kCanvasElementUnmask ? m_UnmaskMaterialId
                                                                 : m_MaterialId;
            element->textureId = m_TextureId;
        }
        markDirty(true);
    }
    m_DirtyFlags = 0;
}

// Each step touches memory that an earlier step has asked for: the renderer first, then its game
// object, the component list, and last the transform. Running the steps in this order, with other
// work between them, gives each fetch time to arrive. Nothing is changed, and ApplyChanges gives
// the same result without it.
void CanvasRenderer::PrefetchForApply(PrefetchStep step) const
{
    GameObject* gameObject = step != kPrefetchRenderer ? GetGameObjectLink().AddressIfResolved() : nullptr;
    switch (step)
    {
    case kPrefetchRenderer:
        __builtin_prefetch(this);
        __builtin_prefetch(&m_DirtyFlags);
        __builtin_prefetch(&m_MainSlot);
        break;
    case kPrefetchGameObjectAndElement:
        if (gameObject != nullptr)
            gameObject->PrefetchOwnFields();
        if (const CanvasElement* element = CanvasSlotElement(m_MainSlot))
        {
            __builtin_prefetch(&element->toCanvas);
            __builtin_prefetch(&element->canvasRect);
        }
        break;
    case kPrefetchComponentList:
        if (gameObject != nullptr)
            gameObject->PrefetchComponentList();
        break;
    case kPrefetchTransform:
        if (gameObject != nullptr && gameObject->GetComponentCount() > 0)
        {
            const GameObject::ComponentEntry& first = gameObject->GetComponentListInternal()[0];
            // The class id stored beside the pointer is tested first, so the cast to Transform is
            // made without reading the component itself.
            if (first.classId == Transform::kClassID || first.classId == RectTransform::kClassID)
                if (const Component* transform = first.component.AddressIfResolved())
                    static_cast<const Transform*>(transform)->PrefetchMatrixFields();
        }
        break;
    }
}

// `waiting` must be the list the manager keeps for `canvas`, as this function adds to it directly
// and sets m_WaitingFor to match. The flags leave out kDirtyRebatch: the element moved with its
// canvas and keeps its place within it.
void CanvasRenderer::TakeMoveWithCanvas(Canvas& canvas, uint32_t walk, std::vector<CanvasRenderer*>& waiting)
{
    MarkMovedWithCanvas(walk);
    m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags | kDirtyMatrix | kDirtyRect);
    // Already waiting for this canvas, so the new flags are enough; a second entry would break the
    // rule that each list holds a renderer once.
    if (m_WaitingFor == &canvas)
        return;
    if (m_WaitingFor != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->LeaveEarlierWaiting(*this);
    waiting.push_back(this);
    m_WaitingFor = &canvas;
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    // A mark left in an earlier walk says nothing of this change.
    const bool movedWithCanvas = m_MovedWithCanvas && m_MovedWithCanvasWalk == Transform::GetChangeWalkSerial();
    // Cleared whether or not it matched, so one mark serves at most one change message.
    m_MovedWithCanvas = false;
    if (movedWithCanvas)
    {
        Canvas* canvas = m_Canvas.Get();
        const bool pixelPerfect = canvas != nullptr && canvas->GetRenderMode() != Canvas::kRenderModeWorldSpace &&
                                  canvas->GetPixelPerfect();
        // The short way marks only matrix and rectangle, without a rebatch. A pixel-perfect canvas
        // is excluded because its graphics must hear of the move below, where the dimensions
        // message is sent.
        if ((mask & kInheritedChange) != 0 && !pixelPerfect)
        {
            // The canvas just looked up is the one AddDirty would look up again.
            m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags | kDirtyMatrix | kDirtyRect);
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->MarkRendererDirty(canvas, *this);
            return;
        }
    }
    if ((mask & kParentChanged) != 0)
    {
        // Has to come before LookUpCanvas, which replaces m_Canvas; afterwards the old canvas
        // could no longer be named and would keep this renderer on its waiting list.
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(m_Canvas.Get(), *this);
        if (Canvas* canvas = LookUpCanvas())
        {
            canvas->SetElementRebuild();
            // The main element may still sit in the list of the old canvas, so that list is
            // rebuilt as well as the new canvas's.
            if (m_MainSlot.list != nullptr && m_MainSlot.list != &canvas->GetElementList())
                m_MainSlot.list->rebuild = true;
            RequestRebuildUpwards(*canvas);
        }
        else if (m_MainSlot.list != nullptr)
            m_MainSlot.list->rebuild = true;
    }
    if ((mask & kSiblingOrderChanged) != 0 && m_MainSlot.list != nullptr)
        m_MainSlot.list->rebuild = true;
    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0)
    {
        Canvas* canvas = m_Canvas.Get();
        if (canvas != nullptr && canvas->GetRenderMode() != Canvas::kRenderModeWorldSpace && canvas->GetPixelPerfect())
        {
            // The graphic's handler may destroy this renderer at once.
            const ObjectLifeCheck life(*this);
            SendMessageToGameObject(kOnRectTransformDimensionsChange, MessageData());
            if (!life.IsAlive())
                return;
        }
    }
    // A list about to be rebuilt needs no single marks, as attaching to a canvas flags the element
    // fields anew.
    if (m_MainSlot.list != nullptr && m_MainSlot.list->rebuild)
        return;
    AddDirty(kDirtyRect | kDirtyMatrix | kDirtyRebatch);
}

// A group change touches only the combined alpha, but it also flags a rebatch.
void CanvasRenderer::OnCanvasGroupChanged()
{
    AddDirty(kDirtyGroupAlpha | kDirtyRebatch);
}

// Makes a copy that writes the mask's stencil bits and a copy that clears them again. The old
// copies must be destroyed beforehand, since the ids are overwritten. Without a source material
// both ids keep their value.
void CanvasRenderer::CreateStencilMaterials()
{
    Material* source = PPtr<Material>(m_MaterialId).Get();
    if (source == nullptr)
        return;
    const bool hasStencil = source->HasProperty(CanvasStencilName());
    // A material file may hold NaN or a value past an int; s + 1 is taken in
    // 64 bits so the top of the range does not overflow.
    const int64_t s = SaturatingTruncate(source->GetFloat(CanvasStencilName()));
    const bool hasOp = source->HasProperty(CanvasStencilOpName());
    const bool hasRead = source->HasProperty(CanvasStencilReadMaskName());
    const bool hasWrite = source->HasProperty(CanvasStencilWriteMaskName());
    // For s = 1 this is 1 | 2 = 3: the bit tested so far together with the new one. For s = 0 it
    // is 1, and for s = 3 it is 7.
    const float both = static_cast<float>(s | (s + 1));

    Material* mask = Material::CreateCopy(*source, kCanvasOwnObjectHideFlags);
    if (mask != nullptr)
    {
        // With s = 1 the mask copy reads through 1, writes through 2 and has reference 3. The test
        // looks only at the enclosing level's bit, and replacing sets only the new bit.
        if (hasOp)
            mask->SetFloat(CanvasStencilOpName(), kCanvasStencilOpReplace);
        if (hasRead && hasStencil)
            mask->SetFloat(CanvasStencilReadMaskName(), static_cast<float>(s));
        if (hasWrite && hasStencil)
            mask->SetFloat(CanvasStencilWriteMaskName(), static_cast<float>(s + 1));
        if (hasStencil)
            mask->SetFloat(CanvasStencilName(), both);
        m_MaskMaterialId = mask->GetInstanceID();
    }
    Material* unmask = Material::CreateCopy(*source, kCanvasOwnObjectHideFlags);
    if (unmask != nullptr)
    {
        // With s = 1 the unmask copy reads through 3 and writes through 2, so it zeroes just the
        // bit the mask added and leaves the enclosing level's bit. A colour mask of 0 keeps it
        // from drawing any colour.
        unmask->SetFloat(CanvasStencilOpName(), kCanvasStencilOpZero);
        unmask->SetFloat(CanvasColorMaskName(), 0.0F);
        if (hasRead && hasStencil)
            unmask->SetFloat(CanvasStencilReadMaskName(), both);
        if (hasWrite && hasStencil)
            unmask->SetFloat(CanvasStencilWriteMaskName(), static_cast<float>(s + 1));
        if (hasStencil)
            unmask->SetFloat(CanvasStencilName(), both);
        m_UnmaskMaterialId = unmask->GetInstanceID();
    }
}

// The ids are set to 0 even when the material is already gone, so a second call finds nothing to
// destroy.
void CanvasRenderer::DestroyStencilMaterials()
{
    for (int32_t* id : {&m_MaskMaterialId, &m_UnmaskMaterialId})
    {
        if (Material* material = PPtr<Material>(*id).Get())
            DestroyObjectImmediate(material);
        *id = 0;
    }
}
