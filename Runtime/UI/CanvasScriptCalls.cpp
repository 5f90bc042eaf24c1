/*
 * Gives the script classes their native bodies: thin wrappers in an unnamed namespace, each
 * turning script references into native objects, making one native call and passing the answer
 * back. Instance calls start with a receiver helper that raises the script exception for a null or
 * destroyed object, so the rest of the body works on a plain reference. Object arguments other
 * than the receiver are converted without raising, and a missing one travels on as null.
 * RegisterCanvasInternalCalls pairs each wrapper with its script name and is the one way in from
 * outside, so it has to run before scripts make these calls.
 */
#include "Runtime/UI/CanvasScriptCalls.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasPixelAdjust.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
// Turns a native result into the script reference to return. A null native object becomes a script
// null right here, so GetOrCreateScriptObject is asked for real objects only.
ScriptingObjectPtr CanvasScriptObjectOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptObject(object) : nullptr;
}

// Receivers: a null or destroyed one raises the script null reference.
Canvas& CanvasOf(ScriptingObjectPtr self)
{
    // The OrThrow conversion does not come back with null, which is why its result is dereferenced
    // without a test. The other three receiver helpers rely on the same rule.
    return *ScriptObjectToNativeOrThrow<Canvas>(self);
}
RectTransform& RectTransformOf(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<RectTransform>(self);
}
CanvasGroup& CanvasGroupOf(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<CanvasGroup>(self);
}
CanvasRenderer& CanvasRendererOf(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<CanvasRenderer>(self);
}

// The mode crosses as a plain int32_t, so the script sees the very number the canvas returns. The
// script's enum and the native one therefore have to agree value by value.
int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetRenderMode();
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return CanvasOf(self).IsRootCanvas();
}
// A canvas without a camera gives the script null rather than an exception; only a bad receiver
// raises.
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return CanvasScriptObjectOf(CanvasOf(self).GetCamera());
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetScaleFactor();
}
// The value goes on just as the script gave it: any limit on it belongs in Canvas::SetScaleFactor,
// not in this wrapper.
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    CanvasOf(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetPixelPerfect();
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetRenderOrder();
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingOrder();
}
int32_t Canvas_get_cachedSortingLayerValue(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetCachedSortingLayerValue();
}
// A static script call, so there is no receiver to check. When no default material is to be had,
// the script gets null through CanvasScriptObjectOf.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return CanvasScriptObjectOf(GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetDefaultCanvasTextMaterial()
{
    return CanvasScriptObjectOf(GetDefaultCanvasTextMaterial());
}

bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return CanvasGroupOf(self).GetInteractable();
}
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return CanvasGroupOf(self).GetBlocksRaycasts();
}
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return CanvasGroupOf(self).GetIgnoreParentGroups();
}

// The colour comes by pointer, as structs do in all the calls here whose names start with
// INTERNAL_. Changing it to a by-value parameter would also need the script declaration changed.
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    CanvasRendererOf(self).SetColor(*color);
}
// Unlike the setter, this returns the struct by value: the renderer's getter gives a reference to
// its own field, and the return type makes a copy of it, so the script never holds a pointer into
// the renderer.
ColorRGBA CanvasRenderer_GetColor(ScriptingObjectPtr self)
{
    return CanvasRendererOf(self).GetColor();
}
void CanvasRenderer_set_isMask(ScriptingObjectPtr self, bool isMask)
{
    CanvasRendererOf(self).SetIsMask(isMask);
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, ScriptingObjectPtr texture)
{
    // The receiver is resolved in its own statement, so a bad one raises before the material or
    // texture is looked at. Those two may be null, which hands the renderer none for that slot.
    CanvasRenderer& renderer = CanvasRendererOf(self);
    renderer.SetMaterial(ScriptObjectToNative<Material>(material), ScriptObjectToNative<Texture>(texture));
}
// The standard generic list: its items array and its count.
void CanvasRenderer_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // Resolved before the list is examined, so a destroyed renderer raises even when the list is
    // null.
    CanvasRenderer& renderer = CanvasRendererOf(self);
    // A null list is a valid way to say no vertices: the renderer ends up with an empty set, and
    // the list's fields are not read.
    if (list == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // The two fields are read straight from the object's memory at fixed offsets, so no script
    // code runs. The offsets must match the runtime's list layout, and memcpy reads the fields
    // without treating the bytes as another type.
    const uint8_t* listBytes = reinterpret_cast<const uint8_t*>(list);
    ScriptingArrayPtr items = nullptr;
    int32_t count = 0;
    std::memcpy(&items, listBytes + kScriptListItemsOffset, sizeof(items));
    std::memcpy(&count, listBytes + kScriptListSizeOffset, sizeof(count));
    // A size past the items array (damaged list) is cut to what is there.
    count = items != nullptr ? std::min(count, ScriptArrayLength(items)) : 0;
    // The items array is usually longer than the list: with 8 slots and a count of 6, min(6, 8)
    // passes 6 vertices and the spare slots stay out. With a count of 0 or less the array is not
    // touched and the pointer is null; SetVertices counts a negative number as 0. The cast needs
    // the script's vertex struct to have the same layout as UIVertex.
    const UIVertex* first =
        count > 0 ? static_cast<const UIVertex*>(ScriptArrayElementAddress(items, 0, sizeof(UIVertex))) : nullptr;
    renderer.SetVertices(first, count);
}
void CanvasRenderer_SetVerticesInternalArray(ScriptingObjectPtr self, ScriptingArrayPtr vertices, int32_t count)
{
    CanvasRenderer& renderer = CanvasRendererOf(self);
    // A null array gets length 0, which makes the range for the clamp 0 to 0 and so forces the
    // count to 0 whatever the caller passed.
    const int32_t length = vertices != nullptr ? ScriptArrayLength(vertices) : 0;
    // At most the array's length, and a negative count is no count: it never
    // sizes the vertex block nor the copy.
    count = std::clamp(count, 0, length);
    // For an array of 4, a count of 10 becomes 4 and a count of -3 becomes 0. Only a count above 0
    // takes the address of element 0, since an empty array has no such element.
    const UIVertex* first =
        count > 0 ? static_cast<const UIVertex*>(ScriptArrayElementAddress(vertices, 0, sizeof(UIVertex))) : nullptr;
    renderer.SetVertices(first, count);
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    CanvasRendererOf(self).Clear();
}
// A renderer outside any canvas answers -1, so scripts must not use the result as an index without
// testing it.
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return CanvasRendererOf(self).GetAbsoluteDepth();
}

// The getters of this group write the struct through the caller's pointer. The receiver is
// resolved first, so when it raises, the caller's struct is left as it was.
void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* rect)
{
    *rect = RectTransformOf(self).GetRect();
}
void RectTransform_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectTransformOf(self).GetAnchorMin();
}
void RectTransform_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectTransformOf(self).GetAnchorMax();
}
void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectTransformOf(self).GetAnchoredPosition();
}
void RectTransform_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectTransformOf(self).GetSizeDelta();
}
void RectTransform_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectTransformOf(self).GetPivot();
}
// The setters read the whole vector and replace both components together; a script that wants to
// change x alone has to read the pair, alter it and write it back.
void RectTransform_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOf(self).SetAnchorMin(*value);
}
void RectTransform_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOf(self).SetAnchorMax(*value);
}
void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOf(self).SetAnchoredPosition(*value);
}
void RectTransform_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOf(self).SetSizeDelta(*value);
}
void RectTransform_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOf(self).SetPivot(*value);
}

// The utility's objects are optional: a missing one passes on as none.
bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* point,
                                                                     ScriptingObjectPtr camera)
{
    // A missing rectangle counts as containing every point, so the answer is true and the camera
    // is not even converted. With a rectangle present, a missing camera is passed on as null for
    // ContainsScreenPoint to deal with.
    RectTransform* rectTransform = ScriptObjectToNative<RectTransform>(rect);
    if (rectTransform == nullptr)
        return true;
    return rectTransform->ContainsScreenPoint(*point, ScriptObjectToNative<Camera>(camera));
}
// The element is converted as a Transform, not a RectTransform, so the call also takes objects
// that have no rectangle. Neither reference is tested here; CanvasPixelAdjustPoint receives null
// for a missing one.
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, Vector2f* result)
{
    *result = CanvasPixelAdjustPoint(*point, ScriptObjectToNative<Transform>(element), ScriptObjectToNative<Canvas>(canvas));
}
// This one needs a RectTransform, since a rectangle is what gets adjusted, and returns the struct
// by value instead of through a pointer.
Rectf RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas)
{
    return CanvasPixelAdjustRect(ScriptObjectToNative<RectTransform>(rect), ScriptObjectToNative<Canvas>(canvas));
}
} // namespace

// Fills the table by full script name: namespace, class, two colons, method. The wrappers have
// internal linkage, so one without an entry here cannot be reached, and a misspelt name compiles
// all the same. When a wrapper's signature changes, the script declaration has to change with it.
void RegisterCanvasInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("OrvelEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("OrvelEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("OrvelEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("OrvelEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("OrvelEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("OrvelEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("OrvelEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("OrvelEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("OrvelEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("OrvelEngine.Canvas::get_cachedSortingLayerValue", &Canvas_get_cachedSortingLayerValue);
    RegisterInternalCall("OrvelEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("OrvelEngine.Canvas::GetDefaultCanvasTextMaterial", &Canvas_GetDefaultCanvasTextMaterial);

    // The group's three properties are registered for reading only.
    RegisterInternalCall("OrvelEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("OrvelEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("OrvelEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);

    RegisterInternalCall("OrvelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_INTERNAL_CALL_SetColor);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::GetColor", &CanvasRenderer_GetColor);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::set_isMask", &CanvasRenderer_set_isMask);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::SetVerticesInternal", &CanvasRenderer_SetVerticesInternal);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::SetVerticesInternalArray", &CanvasRenderer_SetVerticesInternalArray);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("OrvelEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);

    // rect has a getter and no setter; the other five properties have both, and each pair must be
    // kept together when one is renamed.
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_rect", &RectTransform_INTERNAL_get_rect);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_anchorMin", &RectTransform_INTERNAL_get_anchorMin);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_anchorMax", &RectTransform_INTERNAL_get_anchorMax);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_anchoredPosition",
                         &RectTransform_INTERNAL_get_anchoredPosition);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_sizeDelta", &RectTransform_INTERNAL_get_sizeDelta);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_get_pivot", &RectTransform_INTERNAL_get_pivot);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_set_anchorMin", &RectTransform_INTERNAL_set_anchorMin);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_set_anchorMax", &RectTransform_INTERNAL_set_anchorMax);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_set_anchoredPosition",
                         &RectTransform_INTERNAL_set_anchoredPosition);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_set_sizeDelta", &RectTransform_INTERNAL_set_sizeDelta);
    RegisterInternalCall("OrvelEngine.RectTransform::INTERNAL_set_pivot", &RectTransform_INTERNAL_set_pivot);

    RegisterInternalCall("OrvelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint);
    RegisterInternalCall("OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         &RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint);
    RegisterInternalCall("OrvelEngine.RectTransformUtility::PixelAdjustRect", &RectTransformUtility_PixelAdjustRect);
}
