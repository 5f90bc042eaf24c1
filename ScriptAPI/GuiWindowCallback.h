#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"

namespace OrvelEngine
{
namespace Detail
{
// Names the engine image's delegate types that are classes of their own.
struct EngineDelegateNamespace
{
    static constexpr const char* kNamespace = "OrvelEngine";
    static Durnex::Image* PlainImage();
};

struct GuiWindowCallbackName : EngineDelegateNamespace
{
    static constexpr const char* kName = "GuiWindowCallback";
};
} // namespace Detail

// OrvelEngine.GuiWindowCallback: draws the contents of the GUI window
// whose id it is given. The GUI makes one per window function and calls it
// in every pass of the window.
using GuiWindowCallback = Durnex::Delegate<void(int32_t), Detail::GuiWindowCallbackName>;

void RegisterGuiWindowCallbackClass(Durnex::Image* image);
} // namespace OrvelEngine
