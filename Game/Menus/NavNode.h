#pragma once
// One control (or one scroll list) that takes part in controller
// navigation, with the controls reached from it in the four directions.
// Moves along a link write the way back into the target (LinkBack), so the
// opposite move returns whatever the scene linked.
#include <cstdint>
#include "ScriptAPI/SceneClasses.h"

class ScrollList;

// 0 Up, 1 Down, 2 Left, 3 Right; any other value means no direction.
enum NavDirection : int32_t
{
    kNavUp = 0,
    kNavDown = 1,
    kNavLeft = 2,
    kNavRight = 3,
};

class NavNode : public OrvelEngine::DurnexBehaviour
{
public:
    // Set in the scene; LinkBack overwrites the four links at run time.
    Durnex::Ref<OrvelEngine::GameObject> up;
    Durnex::Ref<OrvelEngine::GameObject> left;
    Durnex::Ref<OrvelEngine::GameObject> right;
    Durnex::Ref<OrvelEngine::GameObject> down;
    bool selectOnStart = false;
    Durnex::Ref<System::String> shortcutButton;
    // Found at start.
    Durnex::Ref<NavNode> parent;
    Durnex::Ref<ScrollList> list;
    bool isListItem = false;

    Durnex::Ref<ScrollList> get_list() const { return list; }
    void set_list(Durnex::Ref<ScrollList> value) { list = value; }
    Durnex::Ref<NavNode> get_parent() const { return parent; }
    void set_parent(Durnex::Ref<NavNode> value) { parent = value; }

    void Start();
    // The object reached in that direction: a neighbouring entry of this
    // node's list, else this node's link, else the same asked of the
    // parents; null for none (and after a logged set-up error).
    Durnex::Ref<OrvelEngine::GameObject> GetNext(int32_t direction);
    // Called on the node of a link's target: the opposite link becomes the
    // source, unless this is a list entry or the navigator's linkBack is off.
    virtual void LinkBack(Durnex::Ref<OrvelEngine::GameObject> source, int32_t direction);

    Durnex::Ref<OrvelEngine::GameObject> LinkFor(int32_t direction) const;
};
