#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

// The base of animation assets: knows the objects that use it (each links
// its own ListenerList here) and tells them "OnDidModifyMotion" when it changes.
class Motion : public NamedObject
{
    ORVEL_OBJECT_CLASS(Motion, NamedObject, 207)
    ORVEL_OBJECT_TRANSFERS()
public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}
    ~Motion() override { m_Users.Clear(); }

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Links the user's list and this motion's list both ways.
    virtual void AddUser(ListenerList& userList) { ListenerList::LinkLists(m_Users, userList); }
    ListenerList& GetUserList() { return m_Users; }

protected:
    // "OnDidModifyMotion" to every user, the last linked first.
    void NotifyUsers();

private:
    ListenerList m_Users;
};
