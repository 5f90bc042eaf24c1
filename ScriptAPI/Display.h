#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/RenderBuffer.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.Display: one of the device's displays, by its platform
// display object (zero for the default display). The engine rebuilds the
// static list by name when displays come and go, and then raises the
// displays-updated event in the next frame.
class Display : public System::Object
{
public:
    using DisplaysUpdatedHandler = Durnex::Delegate<void()>;

    void* nativeDisplay;

    void ctor() { nativeDisplay = nullptr; }
    void ctor(void* display) { nativeDisplay = display; }

    int32_t get_renderWidth();
    int32_t get_renderHeight();
    int32_t get_nativeWidth();
    int32_t get_nativeHeight();
    RenderBuffer get_colorSurface();
    RenderBuffer get_depthSurface();
    void ActivateDisplay();
    void RequestRenderingResolution(int32_t width, int32_t height);

    static Ref<Display> get_mainDisplay();
    static void add_displaysUpdated(Ref<DisplaysUpdatedHandler> handler);
    static void remove_displaysUpdated(Ref<DisplaysUpdatedHandler> handler);

    // Called by the engine by name: one display per handle, element 0 the main one.
    static void RecreateDisplayList(Ref<Durnex::Array<void*>> handles);
    static void FireDisplaysUpdated();
    // One default display until the engine first rebuilds the list.
    static void cctor();

    static Ref<Durnex::Array<Ref<Display>>> displays;
    static Ref<Display> _mainDisplay;
    static Ref<DisplaysUpdatedHandler> onDisplaysUpdated;
};

void RegisterDisplayClasses(Durnex::Image* image);
} // namespace OrvelEngine
