/*
 * Builds the script classes of the layout interfaces and files each under its UIClassKind, the key
 * by which other code, such as the rebuilder's component searches, asks for it.
 */
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

namespace ScriptUI
{
void RegisterLayoutInterfaces(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterLayoutSizeSourceInterface(image);
    // The self and group interfaces extend this class, so it has to be built before them; they add
    // no methods of their own.
    Class* driver = InterfaceBuilder(image, kScriptUINamespace, "ILayoutDriver")
                        .Method<void()>("ApplyHorizontalLayout")
                        .Method<void()>("ApplyVerticalLayout")
                        .Build();
    SetUIClass(UIClassKind::LayoutDriver, driver);
    SetUIClass(UIClassKind::LayoutSelfDriver, InterfaceBuilder(image, kScriptUINamespace, "ILayoutSelfDriver").Extends(driver).Build());
    SetUIClass(UIClassKind::LayoutGroupDriver, InterfaceBuilder(image, kScriptUINamespace, "ILayoutGroupDriver").Extends(driver).Build());
    SetUIClass(UIClassKind::LayoutExclusion,
               InterfaceBuilder(image, kScriptUINamespace, "ILayoutExclusion").Method<bool()>("GetIgnoreLayout").Build());
}
} // namespace ScriptUI
