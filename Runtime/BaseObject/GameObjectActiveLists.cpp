#include <new>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Core/Memory.h"

namespace
{
// [0] tagged, [1] untagged; made by the class init step, gone after cleanup.
GameObjectList* s_ActiveLists[2] = {nullptr, nullptr};

// Answered before the lists exist or after they are gone: always empty,
// never filled (membership changes check for the real lists).
GameObjectList& EmptyList()
{
    static GameObjectList s_Empty;
    return s_Empty;
}
} // namespace

void CreateGameObjectActiveLists()
{
    for (GameObjectList*& list : s_ActiveLists)
    {
        if (list != nullptr)
            continue;
        void* block = LabelledNew(sizeof(GameObjectList), kMemBaseObject, true, alignof(GameObjectList), "", __LINE__);
        if (block != nullptr)
            list = new (block) GameObjectList();
    }
}

void DestroyGameObjectActiveLists()
{
    for (GameObjectList*& list : s_ActiveLists)
    {
        if (list == nullptr)
            continue;
        // The destructor unlinks every node, so the objects left in the
        // list never point at a freed head.
        list->~GameObjectList();
        LabelledDelete(list, kMemBaseObject);
        list = nullptr;
    }
}

GameObjectList& GetActiveTaggedGameObjects()
{
    return s_ActiveLists[0] != nullptr ? *s_ActiveLists[0] : EmptyList();
}

GameObjectList& GetActiveUntaggedGameObjects()
{
    return s_ActiveLists[1] != nullptr ? *s_ActiveLists[1] : EmptyList();
}

void GameObject::UpdateActiveListMembership()
{
    m_ActiveListNode.RemoveFromList();
    if (!IsActiveInHierarchy())
        return;
    GameObjectList* list = s_ActiveLists[m_Tag != 0 ? 0 : 1];
    if (list != nullptr)
        list->PushBack(m_ActiveListNode);
}
