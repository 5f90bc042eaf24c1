/*
 * Answers which object a controller move reaches from a node. Start finds the node's list, its
 * list-entry flag and a parent node, then hands its shortcut and start selection to the
 * ControllerNavigator. GetNext climbs the parent chain, trying the list step before the fixed link
 * at each node. A followed link also writes the return link into the target, so asking for the
 * next object changes the scene's links.
 */
#include "Game/Menus/NavNode.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/MenuSupport.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"

namespace E = OrvelEngine;
using Durnex::Ref;

namespace
{
using MenuSupport::LogError;

Ref<NavNode> NodeAbove(const Ref<E::Transform>& transform)
{
    Ref<E::Transform> above = transform ? transform->get_parentTransform() : nullptr;
    return above ? above->get_ownerGameObject()->GetComponent<NavNode>() : nullptr;
}

// The list step of a direction: +1 towards higher indices, 0 for none.
int32_t ListStep(ScrollList::Orientation orientation, int32_t direction)
{
    // In a horizontal list Left gives +1 and Right -1, while Up and Down give 0 and so go on to
    // the node's links.
    if (orientation == ScrollList::Horizontal)
        return direction == kNavLeft ? 1 : direction == kNavRight ? -1 : 0;
    return direction == kNavDown ? 1 : direction == kNavUp ? -1 : 0;
}
} // namespace

void NavNode::Start()
{
    list = GetComponent<ScrollList>();
    isListItem = static_cast<bool>(GetComponent<ListItem>());
    Ref<E::Transform> own = get_transform();
    parent = NodeAbove(own);
    // The search covers two levels, the direct parent and then the grandparent; a node higher up
    // is not found. NodeAbove accepts a null transform, so a root object simply ends without a
    // parent.
    if (!parent)
        parent = NodeAbove(own->get_parentTransform());
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    if (!navigator)
    {
        LogError("A NavNode needs a ControllerNavigator in the scene.");
        return;
    }
    if (shortcutButton && shortcutButton->get_Length() >= 1)
        navigator->AddShortcut(shortcutButton, GetComponent<SpriteControlBase>());
    if (selectOnStart)
        navigator->Select(get_ownerGameObject());
}

Ref<E::GameObject> NavNode::LinkFor(int32_t direction) const
{
    switch (direction)
    {
    case kNavUp: return up;
    case kNavDown: return down;
    case kNavLeft: return left;
    case kNavRight: return right;
    default: return nullptr;
    }
}

Ref<E::GameObject> NavNode::GetNext(int32_t direction)
{
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    Ref<NavNode> n(this);
    while (n)
    {
        const int32_t step = n->list ? ListStep(n->list->orientation, direction) : 0;
        if (step != 0 && navigator)
        {
            Ref<E::GameObject> entry;
            // False ends the whole search here, whereas true with an empty entry lets this node's
            // own link and then its parents be tried.
            if (!navigator->StepInList(n, step, entry))
                return nullptr;
            if (entry)
                return entry;
        }
        Ref<E::GameObject> linked = n->LinkFor(direction);
        if (linked)
        {
            Ref<NavNode> target = linked->GetComponent<NavNode>();
            if (!target)
            {
                LogError("A navigation link leads to an object without a NavNode.");
                return nullptr;
            }
            target->LinkBack(n->get_ownerGameObject(), direction);
            return linked;
        }
        n = n->parent;
    }
    return nullptr;
}

void NavNode::LinkBack(Ref<E::GameObject> source, int32_t direction)
{
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    // Without a navigator the link is still written; for example, moving down from A to B sets B's
    // up to A.
    if (isListItem || (navigator && !navigator->linkBack))
        return;
    switch (direction)
    {
    case kNavUp: down = source; break;
    case kNavDown: up = source; break;
    case kNavLeft: right = source; break;
    case kNavRight: left = source; break;
    default: break;
    }
}
