// The script classes of the kit's controls without sprites: the mesh control
// base with the settings every such control carries in scenes, the 3D
// button, radio button and toggle button, the list item container and the
// virtual screen. The engine's notifications reach them through the base's
// methods, which are virtual. Plain fields come before the reference and
// array fields, as with the sprite controls.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Controls/RadioButton3D.h"
#include "TouchUI/Controls/ToggleButton3D.h"
#include "TouchUI/Input/VirtualScreen.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Lists/UIListItemContainer.h"

// Builds the base class first, because its Class pointer is the parent of the button, radio
// button, toggle button and list item container. The virtual screen stands apart and derives
// straight from DurnexBehaviour.
void RegisterMeshControlClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The two kit interfaces are looked up by name in the same image, so they must be registered
    // before this runs. If a lookup gives null, the class is still built, but without that
    // interface.
    Class* control = FindClass(image, "", KitLiterals::kControlInterfaceName);
    Class* container = FindClass(image, "", KitLiterals::kContainerInterfaceName);
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver");
    // Of the four lookups only this one stops the registration: without the behaviour class there
    // is no parent for either ControlBase or VirtualScreen, so nothing is built.
    if (durnexBehaviour == nullptr)
        return;
    ClassBuilder<ControlBase> base(image, "", "ControlBase");
    base.Parent(durnexBehaviour);
    // The controls built on ControlBase do not name this interface again; they get it through
    // their parent.
    if (control != nullptr)
        base.Implements(control);
    // Build's result is kept here because later classes need it as their parent. The quoted names
    // are the script side's and need not match the members: "text" is bound to savedText. The five
    // engine notifications are registered once, on this class, so a derived control changes its
    // behaviour by overriding the virtual method, not by adding an entry in its own chain.
    Class* controlBase = base.Field("textDepthOffset", &ControlBase::textDepthOffset)
                             .Field("colliderCoversText", &ControlBase::colliderCoversText)
                             .Field("textAnchor", &ControlBase::textAnchor)
                             .Field("textAlignment", &ControlBase::textAlignment)
                             .Field("releasePointerOnDisable", &ControlBase::releasePointerOnDisable)
                             .Field("isDraggable", &ControlBase::isDraggable)
                             .Field("dropLayers", &ControlBase::dropLayers)
                             .Field("dragLift", &ControlBase::dragLift)
                             .Field("returnEasing", &ControlBase::returnEasing)
                             .Field("returnDuration", &ControlBase::returnDuration)
                             .Field("text", &ControlBase::savedText)
                             .Constructor<&ControlBase::ctor>()
                             .Method<&ControlBase::Awake>("Awake", {.flags = kMethodPrivate})
                             .Method<&ControlBase::Start>("Start", {.flags = kMethodPrivate})
                             .Method<&ControlBase::OnEnable>("OnEnable", {.flags = kMethodPrivate})
                             .Method<&ControlBase::OnDisable>("OnDisable", {.flags = kMethodPrivate})
                             .Method<&ControlBase::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
                             .Build();

    // Makes a new attribute with its own managed string for each call. ControlBase gets none,
    // since it serves as a parent and not as a control to add by itself.
    const auto menu = [](const char* path) { return Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString(path)); };
    ClassBuilder<Button3D> button(image, "", "Button3D");
    button.Parent(controlBase).Attribute(menu("Kito GUI/Controls/3D Button"));
    // This interface belongs with the OnBeforeSerialize and OnAfterDeserialize entries at the end
    // of the chain. Those two are registered even when the lookup failed, but the class then does
    // not declare the interface.
    if (receiver != nullptr)
        button.Implements(receiver);
    // The first four fields are bound to plain members, the last six to the saved members that
    // hold managed values. A new setting has to go into the matching half to keep the plain fields
    // in front. Build's result is dropped, as no class here derives from Button3D.
    button.Field("invokeOnEvent", &Button3D::invokeOnEvent)
        .Field("delay", &Button3D::delay)
        .Field("repeat", &Button3D::repeat)
        .Field("finishPressTransition", &Button3D::finishPressTransition)
        .Field("transitions", &Button3D::savedTransitions)
        .Field("stateLabels", &Button3D::savedStateLabels)
        .Field("invokeTarget", &Button3D::savedInvokeTarget)
        .Field("invokeMethod", &Button3D::savedInvokeMethod)
        .Field("hoverSound", &Button3D::savedHoverSound)
        .Field("clickSound", &Button3D::savedClickSound)
        .Constructor<&Button3D::ctor>()
        .Method<&Button3D::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&Button3D::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();

    ClassBuilder<RadioButton3D> radio(image, "", "RadioButton3D");
    radio.Parent(controlBase).Attribute(menu("Kito GUI/Controls/3D Radio Button"));
    if (receiver != nullptr)
        radio.Implements(receiver);
    // Five plain fields come first, then five saved ones. Unlike Button3D, this class has one
    // soundToPlay instead of separate hover and click sounds, and it has no repeat or
    // finishPressTransition setting.
    radio.Field("groupByParent", &RadioButton3D::groupByParent)
        .Field("radioGroupNumber", &RadioButton3D::radioGroupNumber)
        .Field("defaultValue", &RadioButton3D::defaultValue)
        .Field("invokeOnEvent", &RadioButton3D::invokeOnEvent)
        .Field("delay", &RadioButton3D::delay)
        .Field("transitions", &RadioButton3D::savedTransitions)
        .Field("stateLabels", &RadioButton3D::savedStateLabels)
        .Field("invokeTarget", &RadioButton3D::savedInvokeTarget)
        .Field("invokeMethod", &RadioButton3D::savedInvokeMethod)
        .Field("soundToPlay", &RadioButton3D::savedSoundToPlay)
        .Constructor<&RadioButton3D::ctor>()
        .Method<&RadioButton3D::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&RadioButton3D::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();

    ClassBuilder<ToggleButton3D> toggle(image, "", "ToggleButton3D");
    toggle.Parent(controlBase).Attribute(menu("Kito GUI/Controls/3D Toggle Button"));
    if (receiver != nullptr)
        toggle.Implements(receiver);
    // Three plain fields are followed by six saved ones. stateNames sits with the second group
    // because it too is bound to a saved member, although it belongs with startToggleState in
    // meaning.
    toggle.Field("startToggleState", &ToggleButton3D::startToggleState)
        .Field("invokeOnEvent", &ToggleButton3D::invokeOnEvent)
        .Field("delay", &ToggleButton3D::delay)
        .Field("stateNames", &ToggleButton3D::savedStateNames)
        .Field("transitions", &ToggleButton3D::savedTransitions)
        .Field("stateLabels", &ToggleButton3D::savedStateLabels)
        .Field("invokeTarget", &ToggleButton3D::savedInvokeTarget)
        .Field("invokeMethod", &ToggleButton3D::savedInvokeMethod)
        .Field("soundToPlay", &ToggleButton3D::savedSoundToPlay)
        .Constructor<&ToggleButton3D::ctor>()
        .Method<&ToggleButton3D::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ToggleButton3D::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();

    ClassBuilder<ListItemContainer> item(image, "", "ListItemContainer");
    item.Parent(controlBase).Attribute(menu("Kito GUI/Controls/List Item Container"));
    // The container interface comes on top of the control interface inherited from ControlBase, so
    // with both lookups successful a list item counts as a control and as a container.
    if (container != nullptr)
        item.Implements(container);
    // The camera is bound to the member itself, with no saved copy, so this class registers no
    // serialization callbacks and does not take the receiver interface.
    item.Field("viewCamera", &ListItemContainer::viewCamera);
    // No methods are listed, as the engine's notifications arrive through the ControlBase entries.
    item.Constructor<&ListItemContainer::ctor>().Build();

    ClassBuilder<VirtualScreen> screen(image, "", "VirtualScreen");
    screen.Parent(durnexBehaviour).Attribute(menu("Kito GUI/Controls/Virtual Screen"));
    // The screen does not descend from ControlBase, so nothing is inherited from there: the
    // control interface has to be added here, and the notifications it wants are listed in its own
    // chain. OnEnable and OnDisable are not among them.
    if (control != nullptr)
        screen.Implements(control);
    // Its surface is the mesh collider: adding a screen adds one.
    screen.Attribute(Attr<OrvelEngine::NeedsComponentAttribute>(TypeOf<OrvelEngine::MeshCollider>()));
    // Five plain settings come before the two references, screenCamera and controlRoot. Both
    // references are bound directly, so this class needs no serialization callbacks either.
    screen.Field("layers", &VirtualScreen::layers)
        .Field("rayLength", &VirtualScreen::rayLength)
        .Field("autoRegister", &VirtualScreen::autoRegister)
        .Field("sleepWhenIdle", &VirtualScreen::sleepWhenIdle)
        .Field("sleepDelay", &VirtualScreen::sleepDelay)
        .Field("screenCamera", &VirtualScreen::screenCamera)
        .Field("controlRoot", &VirtualScreen::controlRoot)
        .Constructor<&VirtualScreen::ctor>()
        .Method<&VirtualScreen::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&VirtualScreen::Start>("Start", {.flags = kMethodPrivate})
        .Method<&VirtualScreen::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Build();
}
