#pragma once
// The users of an asset that are not components (intermediate renderers, the
// canvas): each links one node into the asset's list and is told when the
// asset changes or goes away.
#include "Runtime/Core/Containers.h"

enum ObjectUserNotice
{
    kObjectUserAssetDeleted = 0,
    kObjectUserAssetChanged = 1,
};

class ObjectUser
{
public:
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetChanged() = 0;

protected:
    ~ObjectUser() = default;
};

class ObjectUserList
{
public:
    typedef ListNode<ObjectUser> Link;

    // A link already in a list leaves it first.
    void AddUser(Link& link)
    {
        if (link.IsInList())
            link.RemoveFromList();
        m_Users.PushBack(link);
    }
    static void RemoveUser(Link& link)
    {
        if (link.IsInList())
            link.RemoveFromList();
    }
    size_t Count() const { return m_Users.Count(); }
    // Every user leaves the list.
    void Clear()
    {
        while (Link* link = m_Users.First())
            link->RemoveFromList();
    }

    // Calls every user in list order; a user may leave the list from its callback.
    void Notify(ObjectUserNotice notice)
    {
        for (Link* link = m_Users.First(); link != nullptr;)
        {
            Link* next = m_Users.Next(link);
            ObjectUser* user = link->GetOwner();
            if (notice == kObjectUserAssetDeleted)
                user->OnAssetDeleted();
            else
                user->OnAssetChanged();
            link = next;
        }
    }

private:
    ListHead<ObjectUser> m_Users;
};
