/*
 * Describes the navigation classes to the script runtime: the node, two small record types and the
 * navigator. Each builder chain ties script names to C++ members and ends in Build, which takes
 * the whole description. The names are plain strings, so renaming a C++ member leaves the script
 * name as it was, and a new member stays unknown to scripts until it gets a line here.
 */
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/MenuScriptClasses.h"
#include "Game/Menus/NavNode.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

void RegisterNavigationScriptClasses(Durnex::Image* image)
{
    using namespace Durnex;
    namespace E = OrvelEngine;
    // Marks the engine callbacks as private for the script side, although the C++ methods are
    // public so that their addresses can be taken here.
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    // Marks the state that the code fills in while running. Fields registered without it keep the
    // builder's default flags; in NavNode those are the values set in the scene.
    constexpr MemberOptions kRunTime{.flags = kFieldPrivate};

    // LinkBack is registered with the virtual flag to match its declaration in the class, and the
    // explicit flags replace the defaults, so public has to be named as well. LinkFor has no entry
    // because GetNext calls it directly from C++.
    ClassBuilder<NavNode>(image, "", "NavNode")
        .Parent<E::DurnexBehaviour>()
        .Field("up", &NavNode::up)
        .Field("left", &NavNode::left)
        .Field("right", &NavNode::right)
        .Field("down", &NavNode::down)
        .Field("selectOnStart", &NavNode::selectOnStart)
        .Field("shortcutButton", &NavNode::shortcutButton)
        .Field("parent", &NavNode::parent, kRunTime)
        .Field("list", &NavNode::list, kRunTime)
        .Field("isListItem", &NavNode::isListItem, kRunTime)
        .Method<&NavNode::get_list>("get_list")
        .Method<&NavNode::set_list>("set_list")
        .Method<&NavNode::get_parent>("get_parent")
        .Method<&NavNode::set_parent>("set_parent")
        .Method<&NavNode::Start>("Start", kCallback)
        .Method<&NavNode::GetNext>("GetNext")
        .Method<&NavNode::LinkBack>("LinkBack", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
    // No Parent call is made for this record or the next, unlike the two behaviours, which name
    // DurnexBehaviour as their base.
    ClassBuilder<ListFocusRecord>(image, "", "ListFocusRecord").Field("item", &ListFocusRecord::item).Build();
    ClassBuilder<ButtonShortcut>(image, "", "ButtonShortcut")
        .Field("button", &ButtonShortcut::button)
        .Field("control", &ButtonShortcut::control)
        .Build();
    // The settings from repeatDelay to navigationEnabled take the default flags; the state kept
    // between updates, such as the held directions and their delays, is private. The linkBack
    // setting is the one NavNode::LinkBack reads before it rewrites a link. StepInList, which
    // NavNode::GetNext calls, is not exposed to scripts. The static instance field backs the
    // singleton that get_instance hands out.
    ClassBuilder<ControllerNavigator>(image, "", "ControllerNavigator")
        .Parent<E::DurnexBehaviour>()
        .Field("shortcuts", &ControllerNavigator::shortcuts, kRunTime)
        .Field("repeatDelay", &ControllerNavigator::repeatDelay)
        .Field("pressDelay", &ControllerNavigator::pressDelay)
        .Field("linkBack", &ControllerNavigator::linkBack)
        .Field("scrollEasing", &ControllerNavigator::scrollEasing)
        .Field("scrollTime", &ControllerNavigator::scrollTime)
        .Field("deadZone", &ControllerNavigator::deadZone)
        .Field("navigationEnabled", &ControllerNavigator::navigationEnabled)
        .Field("controllerActive", &ControllerNavigator::controllerActive, kRunTime)
        .Field("controllerConnected", &ControllerNavigator::controllerConnected, kRunTime)
        .Field("uiManager", &ControllerNavigator::uiManager, kRunTime)
        .Field("current", &ControllerNavigator::current, kRunTime)
        .Field("currentNode", &ControllerNavigator::currentNode, kRunTime)
        .Field("listRecords", &ControllerNavigator::listRecords, kRunTime)
        .Field("busy", &ControllerNavigator::busy, kRunTime)
        .Field("defaultObject", &ControllerNavigator::defaultObject, kRunTime)
        .Field("verticalDelay", &ControllerNavigator::verticalDelay, kRunTime)
        .Field("verticalLast", &ControllerNavigator::verticalLast, kRunTime)
        .Field("verticalDir", &ControllerNavigator::verticalDir, kRunTime)
        .Field("verticalHeld", &ControllerNavigator::verticalHeld, kRunTime)
        .Field("horizontalDelay", &ControllerNavigator::horizontalDelay, kRunTime)
        .Field("horizontalLast", &ControllerNavigator::horizontalLast, kRunTime)
        .Field("horizontalDir", &ControllerNavigator::horizontalDir, kRunTime)
        .Field("horizontalHeld", &ControllerNavigator::horizontalHeld, kRunTime)
        .StaticField("instance", &ControllerNavigator::instance, kRunTime)
        .Method<&ControllerNavigator::get_instance>("get_instance")
        .Method<&ControllerNavigator::Exists>("Exists")
        .Method<&ControllerNavigator::get_ControllerActive>("get_ControllerActive")
        .Method<&ControllerNavigator::Select>("Select")
        .Method<&ControllerNavigator::AddShortcut>("AddShortcut")
        .Method<&ControllerNavigator::MoveVertical>("MoveVertical")
        .Method<&ControllerNavigator::MoveHorizontal>("MoveHorizontal")
        .Method<&ControllerNavigator::Awake>("Awake", kCallback)
        .Method<&ControllerNavigator::Start>("Start", kCallback)
        .Method<&ControllerNavigator::Update>("Update", kCallback)
        .Method<&ControllerNavigator::OnDisable>("OnDisable", kCallback)
        .Method<&ControllerNavigator::OnDestroy>("OnDestroy", kCallback)
        .Build();
}
