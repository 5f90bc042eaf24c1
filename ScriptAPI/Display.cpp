/*
 * Gives scripts the list of displays, their sizes and buffers, and an event for changes. Each
 * Display wraps a native handle that its getters pass to the engine, so sizes are asked for anew
 * on each read. The list, the main display and the handler chain are static state: the static
 * constructor sets up one display, and RecreateDisplayList later replaces the list from the
 * engine's handles. Static members that touch this state first make sure the class is initialized.
 */
#include "ScriptAPI/Display.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
// Script static fields, registered below; they hold their starting values only once cctor has run.
Ref<Durnex::Array<Ref<Display>>> Display::displays;
Ref<Display> Display::_mainDisplay;
Ref<Display::DisplaysUpdatedHandler> Display::onDisplaysUpdated;

namespace
{
// The two size calls share this C++ type, which lets SizePart take either one.
SCRIPT_CALL_SLOT ScriptCall<void(void*, int32_t*, int32_t*)> s_GetSystemExt(
    "OrvelEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, int32_t*, int32_t*)> s_GetRenderingExt(
    "OrvelEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, RenderBuffer*, RenderBuffer*)> s_GetRenderingBuffers(
    "OrvelEngine.Display::GetRenderingBuffersImpl(System.IntPtr,OrvelEngine.RenderBuffer&,OrvelEngine.RenderBuffer&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, int32_t, int32_t)> s_SetRenderingResolution(
    "OrvelEngine.Display::SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_ActivateDisplay("OrvelEngine.Display::ActivateDisplayImpl(System.IntPtr)");

// Width (first) or height (second) through one of the two size calls.
int32_t SizePart(ScriptCall<void(void*, int32_t*, int32_t*)>& call, void* display, bool height)
{
    // Both start at zero, so a call that writes nothing reads as size 0.
    int32_t width = 0;
    int32_t heightValue = 0;
    // The engine hands out both values at once; a caller that needs width and height through the
    // getters makes two calls.
    call(display, &width, &heightValue);
    return height ? heightValue : width;
}

RenderBuffer BufferPart(void* display, bool depth)
{
    // Both buffers are value-initialized and fetched together, although only one is returned.
    RenderBuffer color{};
    RenderBuffer depthBuffer{};
    s_GetRenderingBuffers(display, &color, &depthBuffer);
    return depth ? depthBuffer : color;
}
} // namespace

int32_t Display::get_renderWidth() { return SizePart(s_GetRenderingExt, nativeDisplay, false); }
int32_t Display::get_renderHeight() { return SizePart(s_GetRenderingExt, nativeDisplay, true); }
int32_t Display::get_nativeWidth() { return SizePart(s_GetSystemExt, nativeDisplay, false); }
int32_t Display::get_nativeHeight() { return SizePart(s_GetSystemExt, nativeDisplay, true); }
RenderBuffer Display::get_colorSurface() { return BufferPart(nativeDisplay, false); }
RenderBuffer Display::get_depthSurface() { return BufferPart(nativeDisplay, true); }
void Display::ActivateDisplay() { s_ActivateDisplay(nativeDisplay); }
void Display::RequestRenderingResolution(int32_t width, int32_t height) { s_SetRenderingResolution(nativeDisplay, width, height); }

Ref<Display> Display::get_mainDisplay()
{
    // Without this, a first access from script could find _mainDisplay still null.
    EnsureClassInitialized<Display>();
    return _mainDisplay;
}

// Plain read-modify-write: handlers are added and removed on the main thread.
void Display::add_displaysUpdated(Ref<DisplaysUpdatedHandler> handler)
{
    EnsureClassInitialized<Display>();
    // Combine returns the joined chain instead of changing the old one, so the result has to be
    // stored. With no handler yet, the chain is just the new one.
    onDisplaysUpdated = DisplaysUpdatedHandler::Combine(onDisplaysUpdated, handler);
}

void Display::remove_displaysUpdated(Ref<DisplaysUpdatedHandler> handler)
{
    EnsureClassInitialized<Display>();
    // Removing the last handler leaves null, which FireDisplaysUpdated tests for.
    onDisplaysUpdated = DisplaysUpdatedHandler::Remove(onDisplaysUpdated, handler);
}

void Display::RecreateDisplayList(Ref<Durnex::Array<void*>> handles)
{
    // Must come before the list is stored: a static constructor running later would overwrite it
    // with the single starting display.
    EnsureClassInitialized<Display>();
    // A null handle array counts as an empty one.
    const int32_t count = handles.Get() != nullptr ? handles->Length() : 0;
    // Filled completely before it replaces the old list, so an exception while creating a display
    // leaves the old list in place. The displays are new objects; a script that kept an earlier
    // one still holds that object, not its successor. Two handles give two displays, with the
    // first as the main one.
    Ref<Durnex::Array<Ref<Display>>> rebuilt = Durnex::Array<Ref<Display>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*rebuilt)[i] = Durnex::New<Display>((*handles)[i]);
    displays = rebuilt;
    // The engine always reports the main display; an empty list keeps no main one.
    _mainDisplay = count > 0 ? (*rebuilt)[0] : Ref<Display>();
}

void Display::FireDisplaysUpdated()
{
    EnsureClassInitialized<Display>();
    // The local reference keeps this chain for the whole call: a handler that adds or removes
    // others changes only the static field, which takes effect at the next firing.
    Ref<DisplaysUpdatedHandler> handlers = onDisplaysUpdated;
    if (handlers.Get() != nullptr)
        handlers->Invoke();
}

void Display::cctor()
{
    // Until the engine reports its handles, the list has one display made without a handle
    // argument.
    displays = Durnex::Array<Ref<Display>>::New(1);
    (*displays)[0] = Durnex::New<Display>();
    // The same object as the first entry, the rule that RecreateDisplayList keeps too.
    _mainDisplay = (*displays)[0];
    onDisplaysUpdated = nullptr;
}

void RegisterDisplayClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Comes first because the two surface getters return this type.
    RegisterRenderBufferClass(image);
    using Plain = void (Display::*)();
    using WithHandle = void (Display::*)(void*);
    // The casts pick the constructor with and without a handle. The two methods that rebuild the
    // list and fire the event are private, so scripts see only the event's add and remove methods.
    ClassBuilder<Display>(image, "OrvelEngine", "Display")
        .Sealed()
        .Field("nativeDisplay", &Display::nativeDisplay, {.flags = kFieldPrivate})
        .StaticField("displays", &Display::displays)
        .StaticField("_mainDisplay", &Display::_mainDisplay, {.flags = kFieldPrivate})
        .StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, {.flags = kFieldPrivate})
        .Constructor<static_cast<Plain>(&Display::ctor)>()
        .Constructor<static_cast<WithHandle>(&Display::ctor)>()
        .StaticConstructor<&Display::cctor>()
        .Method<&Display::get_renderWidth>("get_renderWidth")
        .Method<&Display::get_renderHeight>("get_renderHeight")
        .Method<&Display::get_nativeWidth>("get_nativeWidth")
        .Method<&Display::get_nativeHeight>("get_nativeHeight")
        .Method<&Display::get_colorSurface>("get_colorSurface")
        .Method<&Display::get_depthSurface>("get_depthSurface")
        .Method<&Display::ActivateDisplay>("ActivateDisplay")
        .Method<&Display::RequestRenderingResolution>("RequestRenderingResolution")
        .Method<&Display::get_mainDisplay>("get_mainDisplay")
        .Method<&Display::add_displaysUpdated>("add_displaysUpdated")
        .Method<&Display::remove_displaysUpdated>("remove_displaysUpdated")
        .Method<&Display::RecreateDisplayList>("RecreateDisplayList", {.flags = kMethodPrivate})
        .Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
