// The script classes of the kit's scroll list and its entries: the list with
// the settings scenes carry (its scroll bar and the method told of a chosen
// item are saved references), and the list item and list button, buttons
// with the list's extras.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"

// Works in order of dependence: Button and the control interface must already be in the image and
// the behaviour class in the engine's, otherwise the function returns with no list class
// registered. The enums and the prefab record are built before the list whose fields use them.
void RegisterListClasses(Durnex::Image* image)
{
    using namespace Durnex;
    Class* button = FindClass(image, "", "Button");
    Class* control = FindClass(image, "", KitLiterals::kControlInterfaceName);
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    if (button == nullptr || control == nullptr || durnexBehaviour == nullptr)
        return;
    // Looked up apart from the three required classes, because the list can be registered without
    // it; the interface is then left off below.
    Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver");

    const auto menu = [](const char* path) { return Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString(path)); };
    // Registers the one saved setting an entry adds to those of its parent; its index, selection
    // and list are given to it at run time and stay out of the saved fields.
    ClassBuilder<ListItem>(image, "", "ListItem")
        .Parent(button)
        .Attribute(menu("Kito GUI/Controls/List Item"))
        .Field("suppressActiveOnPress", &ListItem::suppressActiveOnPress)
        .Constructor<&Button::ctor>()
        .Build();
    // The parent is found by name, so this has to follow the Build of ListItem above. The class
    // adds no field of its own.
    ClassBuilder<ListButton>(image, "", "ListButton")
        .Parent(FindClass(image, "", "ListItem"))
        .Attribute(menu("Kito GUI/Controls/List Button"))
        .Constructor<&Button::ctor>()
        .Build();

    // Scripts see the enum under a name of its own, while in C++ it is nested in ScrollList; the
    // value names are what a script has to spell.
    ClassBuilder<ScrollList::Orientation>(image, "", "ScrollListOrientation")
        .Value("Horizontal", ScrollList::Horizontal)
        .Value("Vertical", ScrollList::Vertical)
        .Build();
    ClassBuilder<ScrollList::Direction>(image, "", "ScrollListDirection")
        .Value("Forward", ScrollList::Forward)
        .Value("Reverse", ScrollList::Reverse)
        .Build();
    ClassBuilder<ScrollList::Alignment>(image, "", "ScrollListAlignment")
        .Value("LeftOrTop", ScrollList::LeftOrTop)
        .Value("Center", ScrollList::Center)
        .Value("RightOrBottom", ScrollList::RightOrBottom)
        .Build();
    // The registered name differs from the C++ type: ItemPrefabRecord is the runtime object that
    // can be stored in a saved array, and the plain ItemPrefabEntry is what the list works with
    // between loads.
    ClassBuilder<ItemPrefabRecord>(image, "", "ItemPrefabEntry")
        .Serializable()
        .Field("item", &ItemPrefabRecord::item)
        .Field("itemText", &ItemPrefabRecord::itemText)
        .Build();
    ClassBuilder<ScrollList> list(image, "", "ScrollList");
    list.Parent(durnexBehaviour).Implements(control).Attribute(menu("Kito GUI/Controls/Scroll List"));
    if (receiver != nullptr)
        list.Implements(receiver);
    // Plain settings are bound to the members the list reads while running. From slider to
    // itemPrefabs the names are bound to the saved members instead, which OnBeforeSerialize fills
    // and OnAfterDeserialize copies back, so a new reference setting needs a binding here and a
    // line in each of those two methods. The life-cycle methods are registered by name for the
    // engine to call.
    list.Field("scrollByDrag", &ScrollList::scrollByDrag)
        .Field("wheelScrollFactor", &ScrollList::wheelScrollFactor)
        .Field("inertiaFriction", &ScrollList::inertiaFriction)
        .Field("snapToItems", &ScrollList::snapToItems)
        .Field("shortestSnapTime", &ScrollList::shortestSnapTime)
        .Field("settleEasing", &ScrollList::settleEasing)
        .Field("orientation", &ScrollList::orientation)
        .Field("direction", &ScrollList::direction)
        .Field("alignment", &ScrollList::alignment)
        .Field("viewSize", &ScrollList::viewSize)
        .Field("viewSizeInPixels", &ScrollList::viewSizeInPixels)
        .Field("itemSpacing", &ScrollList::itemSpacing)
        .Field("spaceAtEnds", &ScrollList::spaceAtEnds)
        .Field("endPadding", &ScrollList::endPadding)
        .Field("activateOnAdd", &ScrollList::activateOnAdd)
        .Field("clipItems", &ScrollList::clipItems)
        .Field("layOutAtOnce", &ScrollList::layOutAtOnce)
        .Field("dragThreshold", &ScrollList::dragThreshold)
        .Field("releasePointerOnDisable", &ScrollList::releasePointerOnDisable)
        .Field("relayoutEasing", &ScrollList::relayoutEasing)
        .Field("relayoutEaseDuration", &ScrollList::relayoutEaseDuration)
        .Field("relayoutEaseDelay", &ScrollList::relayoutEaseDelay)
        .Field("lockInputWhileEasing", &ScrollList::lockInputWhileEasing)
        .Field("deletesPerFrame", &ScrollList::deletesPerFrame)
        .Field("repositionOnActivate", &ScrollList::repositionOnActivate)
        .Field("clipDuringMotion", &ScrollList::clipDuringMotion)
        .Field("slider", &ScrollList::savedSlider)
        .Field("invokeTarget", &ScrollList::savedInvokeTarget)
        .Field("invokeMethod", &ScrollList::savedInvokeMethod)
        .Field("viewCamera", &ScrollList::savedViewCamera)
        .Field("spriteManager", &ScrollList::savedSpriteManager)
        .Field("presetItems", &ScrollList::savedPresetItems)
        .Field("itemPrefabs", &ScrollList::savedItemPrefabs)
        .Method<&ScrollList::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&ScrollList::Start>("Start", {.flags = kMethodPrivate})
        .Method<&ScrollList::Update>("Update", {.flags = kMethodPrivate})
        .Method<&ScrollList::OnDisable>("OnDisable", {.flags = kMethodPrivate})
        .Method<&ScrollList::OnDrawGizmos>("OnDrawGizmos", {.flags = kMethodPrivate})
        .Method<&ScrollList::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&ScrollList::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ScrollList::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
}
