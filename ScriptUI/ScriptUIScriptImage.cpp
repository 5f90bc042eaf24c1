/*
 * Fills the script image with the UI classes, one registration call after another. Classes pass
 * along in two ways: a function returns its class, which is handed as an argument to the
 * registrations that need it, or the class is filed under a UIClassKind and looked up later.
 * Because of this the sequence of calls is itself the dependency order, and a new class has to go
 * after everything it refers to.
 */
#include "ScriptUI/ScriptUIScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Controls/UIButton.h"
#include "ScriptUI/Effects/UIVertexEffects.h"
#include "ScriptUI/Events/UIComponentBase.h"
#include "ScriptUI/Events/EventTrigger.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Events/UIEventRouter.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Mask.h"
#include "ScriptUI/Graphics/RawImage.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/Graphics/UIColorTween.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/Layout/ILayoutSizeSource.h"
#include "ScriptUI/Shared/UIDestroyUtility.h"
#include "ScriptUI/Shared/UIListPool.h"

// Order matters where one class refers to another: the generic definitions
// first (the pools and lists of the later classes are their instances),
// the interfaces before the classes that implement them, the graphic before
// the table that lists graphics.
void RegisterScriptUIScriptImage(Durnex::Image* image)
{
    using namespace ScriptUI;
    // The engine image is opened before the first UI class is defined over it; the returned value
    // is not needed here.
    Durnex::OpenImage("OrvelEngine.dll");
    // Each definition takes one type parameter. IndexedList instances are created on first use
    // from the filed definition, and their creation gives null if it has not been filed yet.
    SetUIClass(UIClassKind::IndexedListDefinition, Durnex::DefineGenericClass(image, kScriptUINamespace, "IndexedList`1", 1));
    SetUIClass(UIClassKind::ObjectPoolDefinition, Durnex::DefineGenericClass(image, kScriptUINamespace, "UIObjectPool`1", 1));
    RegisterUIListPoolClass(image);
    RegisterUIDestroyUtilityClass(image);
    Durnex::Class* componentBase = RegisterUIComponentBaseClass(image);
    RegisterCanvasRebuildRegistryClasses(image);
    RegisterColorTweenClasses(image);
    // Start of the graphic chain: the component base goes into the graphic, the graphic into the
    // maskable graphic, and that into the raw image, image and text.
    Durnex::Class* graphic = RegisterUIGraphicClasses(image, componentBase);
    RegisterCanvasGraphicTableClass(image);
    Durnex::Class* maskable = RegisterUIMaskableGraphicClasses(image, graphic);
    RegisterLayoutSizeSourceInterface(image);
    RegisterRawImageClass(image, maskable);
    RegisterImageClass(image, maskable);
    RegisterFontSettingsClasses(image);
    RegisterTextClass(image, maskable);
    RegisterFontRebuildTrackerClass(image);
    RegisterStencilMaterialCacheClasses(image);
    RegisterMaskClass(image, componentBase);
    RegisterUIEventRouterClasses(image, componentBase);
    RegisterPointerInputModuleBaseClasses(image);
    RegisterInputModuleClasses(image);
    RegisterRaycasterClasses(image);
    RegisterEventTriggerClasses(image);
    RegisterVertexEffectClasses(image, componentBase);
    // The button, toggle, slider and scrollbar registrations take this class, so it precedes them;
    // the scroll rect takes the component base instead.
    Durnex::Class* selectable = RegisterSelectableClasses(image, componentBase);
    RegisterUIButtonClass(image, selectable);
    RegisterToggleClasses(image, selectable);
    RegisterSliderClasses(image, selectable);
    RegisterScrollbarClasses(image, selectable);
    RegisterScrollRectClasses(image, componentBase);
}
