/*
 * Connects the script canvas classes to the engine: properties go through call slots, while the
 * will-render event is kept here in a static delegate. Handlers join and leave that delegate, and
 * SendWillRenderCanvases runs it, either for the engine's frame or through RefreshAllCanvases.
 * CanvasRenderer checks the vertex count before passing geometry on, warning and submitting
 * nothing drawable when it is too high. Registration at the end builds the delegate, interface and
 * vertex classes ahead of the classes that use them.
 */
#include "ScriptAPI/Canvas.h"
#include <cstdio>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace CanvasCalls
{
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetRenderMode("OrvelEngine.Canvas::get_renderMode()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIsRootCanvas("OrvelEngine.Canvas::get_isRootCanvas()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetWorldCamera("OrvelEngine.Canvas::get_worldCamera()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetScaleFactor("OrvelEngine.Canvas::get_scaleFactor()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetScaleFactor("OrvelEngine.Canvas::set_scaleFactor(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetReferencePixelsPerUnit("OrvelEngine.Canvas::get_referencePixelsPerUnit()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetReferencePixelsPerUnit(
    "OrvelEngine.Canvas::set_referencePixelsPerUnit(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetPixelPerfect("OrvelEngine.Canvas::get_pixelPerfect()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetRenderOrder("OrvelEngine.Canvas::get_renderOrder()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetSortingOrder("OrvelEngine.Canvas::get_sortingOrder()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetCachedSortingLayerValue("OrvelEngine.Canvas::get_cachedSortingLayerValue()");
// The default materials belong to no single canvas, so these two slots take no receiver.
SCRIPT_CALL_SLOT ScriptCall<System::Object*()> s_GetDefaultCanvasMaterial("OrvelEngine.Canvas::GetDefaultCanvasMaterial()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*()> s_GetDefaultCanvasTextMaterial("OrvelEngine.Canvas::GetDefaultCanvasTextMaterial()");

SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetInteractable("OrvelEngine.CanvasGroup::get_interactable()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetBlocksRaycasts("OrvelEngine.CanvasGroup::get_blocksRaycasts()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIgnoreParentGroups("OrvelEngine.CanvasGroup::get_ignoreParentGroups()");

SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Color*)> s_SetColor(
    "OrvelEngine.CanvasRenderer::INTERNAL_CALL_SetColor(OrvelEngine.CanvasRenderer,OrvelEngine.Color&)");
// The colour comes back by value here, whereas the setter above takes it by address.
SCRIPT_CALL_SLOT ScriptCall<Color(System::Object*)> s_GetColor("OrvelEngine.CanvasRenderer::GetColor()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetIsMask("OrvelEngine.CanvasRenderer::set_isMask(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*, System::Object*)> s_SetMaterial(
    "OrvelEngine.CanvasRenderer::SetMaterial(OrvelEngine.Material,OrvelEngine.Texture)");
// The list crosses as a plain object and carries its own count; the array form below needs the
// count as a separate argument, because an array may be only partly filled.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetVerticesInternal(
    "OrvelEngine.CanvasRenderer::SetVerticesInternal(System.Object)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Array*, int32_t)> s_SetVerticesInternalArray(
    "OrvelEngine.CanvasRenderer::SetVerticesInternalArray(OrvelEngine.UIVertex[],System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Clear("OrvelEngine.CanvasRenderer::Clear()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetAbsoluteDepth("OrvelEngine.CanvasRenderer::get_absoluteDepth()");
} // namespace CanvasCalls

// Shared by all canvases and changed only by the add and remove methods below.
Ref<WillRenderCanvasesHandler> Canvas::willRenderCanvases;

int32_t Canvas::get_renderMode() { return CanvasCalls::s_GetRenderMode(this); }
bool Canvas::get_isRootCanvas() { return CanvasCalls::s_GetIsRootCanvas(this); }
Ref<Camera> Canvas::get_worldCamera() { return Ref<Camera>(static_cast<Camera*>(CanvasCalls::s_GetWorldCamera(this))); }
float Canvas::get_scaleFactor() { return CanvasCalls::s_GetScaleFactor(this); }
void Canvas::set_scaleFactor(float scale) { CanvasCalls::s_SetScaleFactor(this, scale); }
float Canvas::get_referencePixelsPerUnit() { return CanvasCalls::s_GetReferencePixelsPerUnit(this); }
void Canvas::set_referencePixelsPerUnit(float pixelsPerUnit) { CanvasCalls::s_SetReferencePixelsPerUnit(this, pixelsPerUnit); }
bool Canvas::get_pixelPerfect() { return CanvasCalls::s_GetPixelPerfect(this); }
int32_t Canvas::get_renderOrder() { return CanvasCalls::s_GetRenderOrder(this); }
int32_t Canvas::get_sortingOrder() { return CanvasCalls::s_GetSortingOrder(this); }
int32_t Canvas::get_cachedSortingLayerValue() { return CanvasCalls::s_GetCachedSortingLayerValue(this); }
// The engine may answer null, which the cast passes through, so test the result before using it.
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return Ref<Material>(static_cast<Material*>(CanvasCalls::s_GetDefaultCanvasMaterial()));
}
Ref<Material> Canvas::GetDefaultCanvasTextMaterial()
{
    return Ref<Material>(static_cast<Material*>(CanvasCalls::s_GetDefaultCanvasTextMaterial()));
}

// Plain read-modify-write: handlers join and leave on the main thread.
void Canvas::add_willRenderCanvases(Ref<WillRenderCanvasesHandler> handler)
{
    // Combine answers the joined delegate, and the event changes only once that answer is stored
    // back. Adding the same handler twice makes it run twice.
    willRenderCanvases = WillRenderCanvasesHandler::Combine(willRenderCanvases, handler);
}
// Pass a handler equal to the one that was added. When the last one leaves, the static becomes
// null again, which is the case SendWillRenderCanvases tests for.
void Canvas::remove_willRenderCanvases(Ref<WillRenderCanvasesHandler> handler)
{
    willRenderCanvases = WillRenderCanvasesHandler::Remove(willRenderCanvases, handler);
}
void Canvas::SendWillRenderCanvases()
{
    // A local reference keeps the delegate alive and fixed during the call. A handler that joins
    // or leaves meanwhile replaces the static, and the change takes effect at the next
    // notification.
    Ref<WillRenderCanvasesHandler> handlers = willRenderCanvases;
    // With no handlers the delegate is null and there is nothing to invoke.
    if (handlers.Get() != nullptr)
        handlers->Invoke();
}
// The handlers have all run by the time this returns. Do not call it from inside a handler, as
// that would start the handlers again, the calling one included.
void Canvas::RefreshAllCanvases() { SendWillRenderCanvases(); }

bool CanvasGroup::get_interactable() { return CanvasCalls::s_GetInteractable(this); }
bool CanvasGroup::get_blocksRaycasts() { return CanvasCalls::s_GetBlocksRaycasts(this); }
bool CanvasGroup::get_ignoreParentGroups() { return CanvasCalls::s_GetIgnoreParentGroups(this); }
// The point and camera are there for the interface and go unused, so the answer is the same
// anywhere on the screen. Neither the interactable nor the ignoreParentGroups switch is consulted;
// a caller that cares about parent groups has to read that itself.
bool CanvasGroup::AcceptsHitAt(Vector2, Ref<Camera>) { return get_blocksRaycasts(); }

// The colour is a by-value copy handed on by address, which is why this goes through
// CallValueSetter and not straight to the slot.
void CanvasRenderer::SetColor(Color color) { CallValueSetter(CanvasCalls::s_SetColor, static_cast<System::Object*>(this), color); }
Color CanvasRenderer::GetColor() { return CanvasCalls::s_GetColor(this); }
void CanvasRenderer::set_isMask(bool isMask) { CanvasCalls::s_SetIsMask(this, isMask); }
void CanvasRenderer::SetMaterial(Ref<Material> material, Ref<Texture> texture)
{
    // Both arguments are reduced to plain object pointers, and a null material or texture reaches
    // the engine as null.
    CanvasCalls::s_SetMaterial(this, static_cast<System::Object*>(material.Get()), static_cast<System::Object*>(texture.Get()));
}
namespace
{
// The most vertices one canvas mesh holds (16-bit indices).
const int32_t kCanvasRendererMaxVertices = 65535;

// Shared by the list and array forms so that both give the same message. It only logs; dropping
// the vertices is left to the caller.
void WarnTooManyCanvasVertices(CanvasRenderer& renderer)
{
    // The finished message is 42 characters, well within the buffer, and snprintf would cut off a
    // longer one rather than overrun it.
    char text[128];
    std::snprintf(text, sizeof(text), "Mesh can not have more than %d vertices", kCanvasRendererMaxVertices);
    // The renderer goes along as the warning's context object, tying the message to the element
    // that caused it.
    Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(text).Get()), Ref<Object>(&renderer));
}
} // namespace

void CanvasRenderer::SubmitVertexList(Ref<System::Collections::Generic::List<UIVertex>> vertices)
{
    // The test has to come first because the count is read from the list on the next step.
    if (!vertices)
        Durnex::ThrowNullReferenceException("%s", "");
    // Exactly 65535 vertices pass; 65536 is the first count refused.
    if (vertices->get_Count() > kCanvasRendererMaxVertices)
    {
        WarnTooManyCanvasVertices(*this);
        // This empties the caller's own list, so whoever reuses it has to fill it again. The code
        // then carries on to the engine call, because returning early would leave the renderer
        // without the empty submission.
        vertices->Clear();
    }
    CanvasCalls::s_SetVerticesInternal(this, static_cast<System::Object*>(vertices.Get()));
}

// Only the count is examined here; the array is never read on this side, so it goes to the engine
// call as it is, null included.
void CanvasRenderer::SubmitVertexArray(Ref<Durnex::Array<UIVertex>> vertices, int32_t count)
{
    if (count > kCanvasRendererMaxVertices)
    {
        WarnTooManyCanvasVertices(*this);
        // Unlike the list form, this leaves the caller's data alone: a count of 70000 is sent as 0
        // with the array unchanged.
        count = 0;
    }
    // As with lists, the engine call is made even after a refusal, now with a count of 0.
    CanvasCalls::s_SetVerticesInternalArray(this, static_cast<System::Array*>(static_cast<System::Object*>(vertices.Get())),
                                            count);
}

void CanvasRenderer::Clear() { CanvasCalls::s_Clear(this); }
int32_t CanvasRenderer::get_absoluteDepth() { return CanvasCalls::s_GetAbsoluteDepth(this); }

void RegisterCanvasClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The result is dropped; the call is made for its effect, so that the delegate's class is
    // there before Canvas, whose static field and add and remove methods use it.
    ClassOf<WillRenderCanvasesHandler>();
    // The engine finds SendWillRenderCanvases by this name, so the string must not change even
    // though the method is registered as private. The event's field is private too, which leaves
    // add and remove as the public way in.
    ClassBuilder<Canvas>(image, "OrvelEngine", "Canvas")
        .Parent<Behaviour>()
        .StaticField("willRenderCanvases", &Canvas::willRenderCanvases, {.flags = kFieldPrivate})
        .Method<&Canvas::get_renderMode>("get_renderMode")
        .Method<&Canvas::get_isRootCanvas>("get_isRootCanvas")
        .Method<&Canvas::get_worldCamera>("get_worldCamera")
        .Method<&Canvas::get_scaleFactor>("get_scaleFactor")
        .Method<&Canvas::set_scaleFactor>("set_scaleFactor")
        .Method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit")
        .Method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit")
        .Method<&Canvas::get_pixelPerfect>("get_pixelPerfect")
        .Method<&Canvas::get_renderOrder>("get_renderOrder")
        .Method<&Canvas::get_sortingOrder>("get_sortingOrder")
        .Method<&Canvas::get_cachedSortingLayerValue>("get_cachedSortingLayerValue")
        .Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial")
        .Method<&Canvas::GetDefaultCanvasTextMaterial>("GetDefaultCanvasTextMaterial")
        .Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases")
        .Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases")
        .Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", {.flags = kMethodPrivate})
        .Method<&Canvas::RefreshAllCanvases>("RefreshAllCanvases")
        .Build();
    // The returned class is kept because CanvasGroup's Implements needs it, so the interface has
    // to be built first.
    Class* locationFilter = InterfaceBuilder(image, "OrvelEngine", "IRaycastLocationFilter")
                                .Method<bool(Vector2, Ref<Camera>)>("AcceptsHitAt")
                                .Build();
    // AcceptsHitAt is flagged virtual and carries the interface method's name and signature, so
    // that a call through the interface can reach it. The three getters are plain methods.
    ClassBuilder<CanvasGroup>(image, "OrvelEngine", "CanvasGroup")
        .Parent<Behaviour>()
        .Implements(locationFilter)
        .Method<&CanvasGroup::get_interactable>("get_interactable")
        .Method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts")
        .Method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups")
        .Method<&CanvasGroup::AcceptsHitAt>("AcceptsHitAt", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
    // The renderer's vertex members take lists and arrays of the vertex
    // type, whose classes are made from its class.
    RegisterUIVertexClass(image);
    // The parent is Component and not Behaviour, matching the C++ base class; the two must stay
    // the same.
    ClassBuilder<CanvasRenderer>(image, "OrvelEngine", "CanvasRenderer")
        .Parent<Component>()
        .Method<&CanvasRenderer::SetColor>("SetColor")
        .Method<&CanvasRenderer::GetColor>("GetColor")
        .Method<&CanvasRenderer::set_isMask>("set_isMask")
        .Method<&CanvasRenderer::SetMaterial>("SetMaterial")
        .Method<&CanvasRenderer::SubmitVertexList>("SubmitVertexList")
        .Method<&CanvasRenderer::SubmitVertexArray>("SubmitVertexArray")
        .Method<&CanvasRenderer::Clear>("Clear")
        .Method<&CanvasRenderer::get_absoluteDepth>("get_absoluteDepth")
        .Build();
    RegisterRectTransformUtilityClass(image);
}
} // namespace OrvelEngine
