// The script classes of the kit's sprite controls: the control base with the
// settings every sprite control carries in scenes, and the button with its
// states, transitions, layers, labels, sounds and action. The engine's
// notifications reach them through the sprite root's methods, which are
// virtual. Plain fields come before the reference and array fields: the
// scene reader lost plain fields that followed them.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/KitLiterals.h"

// Declared here because RegisterControlClasses calls them last, each with the same image.
void RegisterChoiceControlClasses(Durnex::Image* image);
void RegisterValueControlClasses(Durnex::Image* image);
void RegisterListClasses(Durnex::Image* image);
void RegisterMeshControlClasses(Durnex::Image* image);

// Registers the control base first and the button second, because the button needs the built base
// class as its parent, then hands the image on to the other control groups.
void RegisterControlClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Both interfaces are looked up by name and may come back null; the class concerned is then
    // built without that interface instead of failing.
    Class* control = FindClass(image, "", KitLiterals::kControlInterfaceName);
    Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver");
    ClassBuilder<SpriteControlBase> base(image, "", "SpriteControlBase");
    base.Parent<SpriteBase>();
    if (control != nullptr)
        base.Implements(control);
    // The quoted names are the script side's names and need not match the C++ members: "text" is
    // bound to savedText, the script string that stands in for the control's std::string in
    // scenes. Changing a quoted name changes the field that the script side sees. Build ends the
    // chain and yields the class that becomes the button's parent.
    Class* controlBase = base.Field("textDepthOffset", &SpriteControlBase::textDepthOffset)
                             .Field("colliderCoversText", &SpriteControlBase::colliderCoversText)
                             .Field("textAnchor", &SpriteControlBase::textAnchor)
                             .Field("textAlignment", &SpriteControlBase::textAlignment)
                             .Field("releasePointerOnDisable", &SpriteControlBase::releasePointerOnDisable)
                             .Field("isDraggable", &SpriteControlBase::isDraggable)
                             .Field("dropLayers", &SpriteControlBase::dropLayers)
                             .Field("dragLift", &SpriteControlBase::dragLift)
                             .Field("returnEasing", &SpriteControlBase::returnEasing)
                             .Field("returnDuration", &SpriteControlBase::returnDuration)
                             .Field("text", &SpriteControlBase::savedText)
                             .Constructor<&SpriteControlBase::ctor>()
                             .Build();
    ClassBuilder<Button> button(image, "", "Button");
    button.Parent(controlBase);
    button.Attribute(Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString("Kito GUI/Controls/Button")));
    // The receiver interface goes with the two serialization methods bound at the end of the
    // button's chain.
    if (receiver != nullptr)
        button.Implements(receiver);
    // The four plain fields lead and the saved reference and array fields follow; a new plain
    // field belongs before "states". The saved members are script-side copies, filled from and
    // read back into the live ones by helpers such as SaveButtonFields and LoadButtonFields.
    button.Field("invokeOnEvent", &Button::invokeOnEvent)
        .Field("delay", &Button::delay)
        .Field("repeat", &Button::repeat)
        .Field("finishPressTransition", &Button::finishPressTransition)
        .Field("states", &Button::savedStates)
        .Field("transitions", &Button::savedTransitions)
        .Field("stateLabels", &Button::savedStateLabels)
        .Field("layers", &Button::savedLayers)
        .Field("invokeTarget", &Button::savedInvokeTarget)
        .Field("invokeMethod", &Button::savedInvokeMethod)
        .Field("hoverSound", &Button::savedHoverSound)
        .Field("clickSound", &Button::savedClickSound)
        .Constructor<&Button::ctor>()
        .Method<&Button::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&Button::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    // These run once SpriteControlBase and Button are built, so both classes already exist when
    // the remaining groups register theirs.
    RegisterChoiceControlClasses(image);
    RegisterValueControlClasses(image);
    RegisterListClasses(image);
    RegisterMeshControlClasses(image);
}
