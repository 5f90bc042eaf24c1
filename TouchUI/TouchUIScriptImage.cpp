/*
 * Builds the kit's script classes into one script image, so that engine and scripts can reach the
 * C++ types by name. RegisterTouchUIScriptImage opens the engine image, takes the component base
 * class from it, builds the control interface and then calls one registrar per group of classes.
 * The registrars share no variables: what one leaves for another is a class in the image, looked
 * up again by name, so the order of the calls matters. Names, fields and methods are bound here,
 * while the behaviour stays in the C++ types.
 */
#include "TouchUI/TouchUIScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/ScriptEditorGui.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/DragDrop.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/InteractivePanel.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Sprites/SpriteRoot.h"

// Declared ahead because RegisterTouchUIScriptImage calls these before the compiler has met a
// definition. Parameter lists must match the definitions exactly: a differing one declares a
// separate overload, and the mistake shows up at link time instead of here.
void RegisterSpriteClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
void RegisterPlacementClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
void RegisterSpriteLayerClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
void RegisterTextClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
void RegisterPanelClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
// Registrars without the durnexBehaviour parameter have to look up any parent class they need
// themselves.
void RegisterAnimationClasses(Durnex::Image* image);
void RegisterControlClasses(Durnex::Image* image);

// Fills the image passed in and keeps no pointer to it here. The steps depend on each other: the
// engine image comes first, then the base class found in it, then the control interface, then the
// groups that use them.
void RegisterTouchUIScriptImage(Durnex::Image* image)
{
    // The kit's editors draw through the script GUI once its image is made.
    InstallScriptEditorGui();
    // The image has to be open before the next line, since FindOpenImage searches by name among
    // open images and FindClass then searches inside the one found.
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::Class* durnexBehaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    // Controls are script classes implementing the control interface: the
    // manager finds them on a hit collider's object by the interface's name.
    Durnex::InterfaceBuilder(image, "", KitLiterals::kControlInterfaceName).Build();
    Durnex::Ref<System::String> managerMenuPath = Durnex::NewString("Kito GUI/Management/UI Manager");
    // The whole registration is one chained expression ending in Build(), so this class is
    // finished before the next one starts. Each string is the script-side name and the member
    // pointer beside it is the C++ side: renaming a C++ member leaves the script name as it was.
    Durnex::ClassBuilder<UIManagerComponent>(image, "", "UIManager")
        .Parent(durnexBehaviour)
        .Attribute(Durnex::Attr<OrvelEngine::ComponentMenuPathAttribute>(managerMenuPath))
        .Field("pointerMode", &UIManagerComponent::pointerMode)
        .Field("dragThreshold", &UIManagerComponent::dragThreshold)
        .Field("rayDragDistance", &UIManagerComponent::rayDragDistance)
        .Field("rayLayers", &UIManagerComponent::rayLayers)
        .Field("logNonUIHits", &UIManagerComponent::logNonUIHits)
        .Field("fallbackFont", &UIManagerComponent::fallbackFont)
        .Field("fallbackFontMaterial", &UIManagerComponent::fallbackFontMaterial)
        .Method<&UIManagerComponent::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::Start>("Start", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::Update>("Update", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::OnLevelWasLoaded>("OnLevelWasLoaded", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::OnDestroy>("OnDestroy", {.flags = Durnex::kMethodPrivate})
        .Build();
    // The drag-and-drop record goes boxed with the drag-and-drop message; the
    // receivers unbox the whole record (the dragged control and the pointer
    // record are C++ values the script side does not list).
    Durnex::ClassBuilder<DragDropEvent>(image, "", "DragDropEvent")
        .Value("Begin", DragDropEvent::Begin)
        .Value("Dragged", DragDropEvent::Dragged)
        .Value("DragEnter", DragDropEvent::DragEnter)
        .Value("DragExit", DragDropEvent::DragExit)
        .Value("Cancelled", DragDropEvent::Cancelled)
        .Value("CancelDone", DragDropEvent::CancelDone)
        .Value("Dropped", DragDropEvent::Dropped)
        .Build();
    // The member pointer follows the C++ layout of the record, so members can be added or moved
    // there without a change to this line.
    Durnex::ClassBuilder<KitoDragDropParams>(image, "", "KitoDragDropParams").Field("eventKind", &KitoDragDropParams::eventKind).Build();
    // Goes ahead of RegisterAnimationClasses, and it also builds AnimationRunner, so that class is
    // already in the image when the animation group is registered.
    RegisterSpriteClasses(image, durnexBehaviour);
    RegisterPlacementClasses(image, durnexBehaviour);
    RegisterSpriteLayerClasses(image, durnexBehaviour);
    RegisterTextClasses(image, durnexBehaviour);
    RegisterAnimationClasses(image);
    // Needs the control interface built above, which it finds in the image by name. It builds the
    // container interface itself, so code that looks that one up in the image has to run after
    // this call, as RegisterControlClasses does.
    RegisterPanelClasses(image, durnexBehaviour);
    RegisterControlClasses(image);
}

// The sprite layer: its enumerations, the frame record, the sprite root with
// the settings scenes carry, and the frame animation pump.
void RegisterSpriteClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    // The numbers come from the C++ enumerators and are not typed in again, so both sides agree
    // even after a renumbering. A new enumerator has no script name until it gets its own Value
    // line. Nine of the members form a three by three grid of positions, and TextureOffset stands
    // apart from that grid.
    ClassBuilder<SpriteAnchor>(image, "", "SpriteAnchor")
        .Value("UpperLeft", SpriteAnchor::UpperLeft)
        .Value("UpperCenter", SpriteAnchor::UpperCenter)
        .Value("UpperRight", SpriteAnchor::UpperRight)
        .Value("MiddleLeft", SpriteAnchor::MiddleLeft)
        .Value("MiddleCenter", SpriteAnchor::MiddleCenter)
        .Value("MiddleRight", SpriteAnchor::MiddleRight)
        .Value("LowerLeft", SpriteAnchor::LowerLeft)
        .Value("LowerCenter", SpriteAnchor::LowerCenter)
        .Value("LowerRight", SpriteAnchor::LowerRight)
        .Value("TextureOffset", SpriteAnchor::TextureOffset)
        .Build();
    ClassBuilder<SpritePlane>(image, "", "SpritePlane")
        .Value("XY", SpritePlane::XY)
        .Value("XZ", SpritePlane::XZ)
        .Value("YZ", SpritePlane::YZ)
        .Build();
    ClassBuilder<WindingOrder>(image, "", "WindingOrder")
        .Value("CounterClockwise", WindingOrder::CounterClockwise)
        .Value("Clockwise", WindingOrder::Clockwise)
        .Build();
    // A plain record and not a component: no Parent is set, and Serializable() marks it as data
    // that can be saved inside its owner. It comes before SpriteRoot, as do the enumerations
    // above.
    ClassBuilder<SpriteFrame>(image, "", "SpriteFrame")
        .Serializable()
        .Field("uvs", &SpriteFrame::uvs)
        .Field("scaleFactor", &SpriteFrame::scaleFactor)
        .Field("topLeftOffset", &SpriteFrame::topLeftOffset)
        .Field("bottomRightOffset", &SpriteFrame::bottomRightOffset)
        .Build();
    // SpriteRoot::ctor is an ordinary member function bound as the script constructor, because C++
    // does not allow taking the address of a real constructor. The other types that list a
    // Constructor use the same form. The methods are given as template arguments, so one that is
    // renamed or removed in C++ fails to compile here.
    ClassBuilder<SpriteRoot>(image, "", "SpriteRoot")
        .Parent(durnexBehaviour)
        .Field("batched", &SpriteRoot::batched)
        .Field("drawOrder", &SpriteRoot::drawOrder)
        .Field("persistent", &SpriteRoot::persistent)
        .Field("plane", &SpriteRoot::plane)
        .Field("winding", &SpriteRoot::winding)
        .Field("width", &SpriteRoot::width)
        .Field("height", &SpriteRoot::height)
        .Field("edgeInset", &SpriteRoot::edgeInset)
        .Field("anchor", &SpriteRoot::anchor)
        .Field("pixelPerfect", &SpriteRoot::pixelPerfect)
        .Field("sizeFromFrame", &SpriteRoot::sizeFromFrame)
        .Field("frameData", &SpriteRoot::frameData)
        .Field("offset", &SpriteRoot::offset)
        .Field("color", &SpriteRoot::color)
        .Field("viewCamera", &SpriteRoot::viewCamera)
        .Field("hiddenAtStart", &SpriteRoot::hiddenAtStart)
        .Field("exemptFromClipping", &SpriteRoot::exemptFromClipping)
        .Constructor<&SpriteRoot::ctor>()
        .Method<&SpriteRoot::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::Start>("Start", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::OnEnable>("OnEnable", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::OnDisable>("OnDisable", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::OnValidate>("OnValidate", {.flags = kMethodPrivate})
        .Method<&SpriteRoot::OnDrawGizmos>("OnDrawGizmos", {.flags = kMethodPrivate})
        .Build();
    // Lists methods but no fields, so this component exposes no settings by name. StartPump and
    // PumpLoop are registered beside Awake and OnDestroy, which makes them reachable by name from
    // the script side as well.
    ClassBuilder<FrameAnimationPump>(image, "", "FrameAnimationPump")
        .Parent(durnexBehaviour)
        .Method<&FrameAnimationPump::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&FrameAnimationPump::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&FrameAnimationPump::StartPump>("StartPump", {.flags = kMethodPrivate})
        .Method<&FrameAnimationPump::PumpLoop>("PumpLoop", {.flags = kMethodPrivate})
        .Build();
    // Built with the sprite group although RegisterAnimationClasses exists: moving it there would
    // make it appear later in the order, after the placement, sprite layer and text classes.
    ClassBuilder<AnimationRunner>(image, "", "AnimationRunner")
        .Parent(durnexBehaviour)
        .Method<&AnimationRunner::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&AnimationRunner::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&AnimationRunner::OnApplicationPause>("OnApplicationPause", {.flags = kMethodPrivate})
        .Method<&AnimationRunner::PumpStarter>("PumpStarter", {.flags = kMethodPrivate})
        .Method<&AnimationRunner::AnimationPump>("AnimationPump", {.flags = kMethodPrivate})
        .Build();
}

// Screen placement: its two alignments and the component with the settings
// scenes carry.
void RegisterPlacementClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    // The two alignments are separate types that share NoChange, ScreenCenter and Object but have
    // their own side names, so ScreenLeft cannot be given where a vertical reference is expected.
    // A value added to one is not added to the other.
    ClassBuilder<HorizontalReference>(image, "", "HorizontalReference")
        .Value("NoChange", HorizontalReference::NoChange)
        .Value("ScreenLeft", HorizontalReference::ScreenLeft)
        .Value("ScreenRight", HorizontalReference::ScreenRight)
        .Value("ScreenCenter", HorizontalReference::ScreenCenter)
        .Value("Object", HorizontalReference::Object)
        .Build();
    ClassBuilder<VerticalReference>(image, "", "VerticalReference")
        .Value("NoChange", VerticalReference::NoChange)
        .Value("ScreenTop", VerticalReference::ScreenTop)
        .Value("ScreenBottom", VerticalReference::ScreenBottom)
        .Value("ScreenCenter", VerticalReference::ScreenCenter)
        .Value("Object", VerticalReference::Object)
        .Build();
    // The reference record is stored with its placement: the two alignments.
    ClassBuilder<PlacementReference>(image, "", "PlacementReference")
        .Serializable()
        .Field("horizontal", &PlacementReference::horizontal)
        .Field("vertical", &PlacementReference::vertical)
        .Constructor<&PlacementReference::ctor>()
        .Build();
    // Built after the two alignments and PlacementReference, so the record is in the image before
    // the component stored with it. Its settings and its engine messages are bound in one chain,
    // and OnValidate and OnDrawGizmos are registered like the run-time messages, with no condition
    // around them.
    ClassBuilder<ScreenPlacement>(image, "", "ScreenPlacement")
        .Parent(durnexBehaviour)
        .Attribute(Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString("Kito GUI/Utility/Kito Screen Placement")))
        .Field("viewCamera", &ScreenPlacement::viewCamera)
        .Field("screenOffset", &ScreenPlacement::screenOffset)
        .Field("keepDepth", &ScreenPlacement::keepDepth)
        .Field("placementRef", &ScreenPlacement::placementRef)
        .Field("anchorObject", &ScreenPlacement::anchorObject)
        .Field("placeReferencesFirst", &ScreenPlacement::placeReferencesFirst)
        .Field("trackTransformMoves", &ScreenPlacement::trackTransformMoves)
        .Constructor<&ScreenPlacement::ctor>()
        .Method<&ScreenPlacement::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&ScreenPlacement::Start>("Start", {.flags = kMethodPrivate})
        .Method<&ScreenPlacement::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&ScreenPlacement::OnValidate>("OnValidate", {.flags = kMethodPrivate})
        .Method<&ScreenPlacement::OnDrawGizmos>("OnDrawGizmos", {.flags = kMethodPrivate})
        .Build();
}

// Panels: script components that are controls and containers at once, with
// the settings scenes carry and the engine messages they answer. The base
// class holds the settings every panel shares.
void RegisterPanelClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    // Finds the interface that RegisterTouchUIScriptImage built earlier in this same image. The
    // name constant is the one used to build it, so the two cannot drift apart. Calling this
    // registrar before that build would leave nothing to find, and the panels could not be
    // declared as controls.
    Class* control = FindClass(image, "", KitLiterals::kControlInterfaceName);
    // Built once and kept as a pointer, because both the panel base and the panel manager below
    // implement it.
    Class* container = InterfaceBuilder(image, "", KitLiterals::kContainerInterfaceName).Build();
    // The transition list is saved with the base: every panel class keeps
    // one, reached through get_Transitions.
    ClassBuilder<UIPanelBase> panelBaseBuilder(image, "", "UIPanelBase");
    // Both interfaces are declared on the base, so Panel, InteractivePanel and
    // BiStateInteractivePanel get them through their parent and do not repeat them.
    panelBaseBuilder.Parent(durnexBehaviour).Implements(control).Implements(container);
    // The callback interface is optional: when the engine image has no such class, FindClass gives
    // null and the base is built without it. The builder is a named variable for this reason,
    // since the extra Implements has to be added before Build(). The two callback methods below
    // are registered in either case.
    if (Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver"))
        panelBaseBuilder.Implements(receiver);
    // Build() returns the finished class, which the three panel classes need as their parent, so
    // they have to come after it. Two script names differ from their C++ members:
    // blockInputWhileRunning is bound to savedBlockInput and transitions to savedTransitions. The
    // serialization callbacks are registered without the private flag that the engine messages
    // carry.
    Class* panelBase = panelBaseBuilder.Field("blockInputWhileRunning", &UIPanelBase::savedBlockInput)
                           .Field("panelIndex", &UIPanelBase::panelIndex)
                           .Field("activateWithTransitions", &UIPanelBase::activateWithTransitions)
                           .Field("releasePointerOnDisable", &UIPanelBase::releasePointerOnDisable)
                           .Field("transitions", &UIPanelBase::savedTransitions)
                           .Method<&UIPanelBase::Awake>("Awake", {.flags = kMethodPrivate})
                           .Method<&UIPanelBase::Start>("Start", {.flags = kMethodPrivate})
                           .Method<&UIPanelBase::OnDisable>("OnDisable", {.flags = kMethodPrivate})
                           .Method<&UIPanelBase::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
                           .Method<&UIPanelBase::OnBeforeSerialize>("OnBeforeSerialize")
                           .Method<&UIPanelBase::OnAfterDeserialize>("OnAfterDeserialize")
                           .Build();
    // Makes a new path string and menu attribute on each call. It captures nothing, so it serves
    // the panel classes and the panel manager alike.
    const auto menu = [](const char* path) { return Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString(path)); };
    // Adds nothing but a menu entry: the fields, messages and interfaces come from the base.
    ClassBuilder<Panel>(image, "", "Panel").Parent(panelBase).Attribute(menu("Kito GUI/Panels/Panel")).Build();
    // Adds its drag settings on top of the base and registers no messages of its own. Awake,
    // Start, OnDisable and OnDestroy are the ones bound on UIPanelBase.
    ClassBuilder<InteractivePanel>(image, "", "InteractivePanel")
        .Parent(panelBase)
        .Attribute(menu("Kito GUI/Panels/Interactive Panel"))
        .Field("draggable", &InteractivePanel::draggable)
        .Field("constrainToDragArea", &InteractivePanel::constrainToDragArea)
        .Field("dragAreaMin", &InteractivePanel::dragAreaMin)
        .Field("dragAreaMax", &InteractivePanel::dragAreaMax)
        .Build();
    // Its parent is panelBase and not InteractivePanel, so the drag fields above are not part of
    // this class on the script side. A setting meant for both kinds of panel belongs in
    // UIPanelBase.
    ClassBuilder<BiStateInteractivePanel>(image, "", "BiStateInteractivePanel")
        .Parent(panelBase)
        .Attribute(menu("Kito GUI/Panels/Bi-State Interactive Panel"))
        .Field("toggleOnTapOnly", &BiStateInteractivePanel::toggleOnTapOnly)
        .Field("directTapShows", &BiStateInteractivePanel::directTapShows)
        .Field("hideOnEmptyPress", &BiStateInteractivePanel::hideOnEmptyPress)
        .Field("hideOnOutsidePress", &BiStateInteractivePanel::hideOnOutsidePress)
        .Field("childTapHides", &BiStateInteractivePanel::childTapHides)
        .Field("hideWhenPointerLeaves", &BiStateInteractivePanel::hideWhenPointerLeaves)
        .Field("childTapShows", &BiStateInteractivePanel::childTapShows)
        .Field("initialState", &BiStateInteractivePanel::initialState)
        .Build();
    // The panel manager: its start-up routine runs as the engine's Start and
    // under its own name, which the navigation calls start it by.
    ClassBuilder<PanelManager> managerBuilder(image, "", "PanelManager");
    // The manager extends the component base directly and not UIPanelBase. It inherits neither the
    // panels' interfaces nor their settings, which is why both interfaces are declared again here.
    managerBuilder.Parent(durnexBehaviour).Implements(control).Implements(container);
    managerBuilder.Attribute(menu("Kito GUI/Management/Panel Manager"));
    // Same optional callback interface as for the panel base, looked up again because the earlier
    // result lives only inside its own if statement.
    if (Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver"))
        managerBuilder.Implements(receiver);
    // The script name startPanel is bound to the C++ member savedStartPanel. Start is bound twice,
    // under two names that lead to the same function, so a change to its body affects both ways of
    // starting it.
    managerBuilder.Field("currentPanelOnly", &PanelManager::currentPanelOnly)
        .Field("navigateByOrder", &PanelManager::navigateByOrder)
        .Field("wrapAround", &PanelManager::wrapAround)
        .Field("exitAtEnds", &PanelManager::exitAtEnds)
        .Field("startPanel", &PanelManager::savedStartPanel)
        .Constructor<&PanelManager::ctor>()
        .Method<&PanelManager::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&PanelManager::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&PanelManager::Start>("Start", {.flags = kMethodPrivate})
        .Method<&PanelManager::Start>(KitLiterals::kPanelManagerStartupRoutine, {.flags = kMethodPrivate})
        .Method<&PanelManager::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&PanelManager::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
}
