/*
 * Builds the script-side interface through which a component reports its layout sizes, and files
 * it under a class kind so that other registrations can name it.
 */
#include "ScriptUI/Layout/ILayoutSizeSource.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

namespace ScriptUI
{
Durnex::Class* RegisterLayoutSizeSourceInterface(Durnex::Image* image)
{
    using namespace Durnex;
    // The order here is the slot order, so it has to match the virtual functions of the C++
    // interface.
    Class* source = InterfaceBuilder(image, kScriptUINamespace, "ILayoutSizeSource")
                        .Method<void()>("ComputeHorizontalInput")
                        .Method<void()>("ComputeVerticalInput")
                        .Method<float()>("GetMinWidth")
                        .Method<float()>("GetPreferredWidth")
                        .Method<float()>("GetFlexibleWidth")
                        .Method<float()>("GetMinHeight")
                        .Method<float()>("GetPreferredHeight")
                        .Method<float()>("GetFlexibleHeight")
                        .Method<int32_t()>("GetLayoutPriority")
                        .Build();
    // LayoutElement's registration fetches the interface by this kind, so this has to run first.
    SetUIClass(UIClassKind::LayoutSizeSource, source);
    return source;
}
} // namespace ScriptUI
