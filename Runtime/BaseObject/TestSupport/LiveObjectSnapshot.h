#pragma once
// The objects alive when a test starts; at its end every object that came
// alive since (read from files, made by repairs) is deleted, so the next test
// in the same process meets an empty instance-id table and can give out the
// same file ids again. Objects are deleted without their destroy messages:
// call it once nothing may load any more (after DestroyPersistentManager).
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectLookup.h"

class LiveObjectSnapshot
{
public:
    // Once the classes are registered.
    void Take() { m_Before = LiveIds(); }

    void DeleteObjectsMadeSince() const
    {
        for (InstanceID id : LiveIds())
        {
            if (std::binary_search(m_Before.begin(), m_Before.end(), id))
                continue;
            // Destructors do not follow links, so the order does not matter.
            if (Object* object = FindLiveObject(id))
                DeleteObject(object);
        }
    }

    // The ids of every live object, in ascending order.
    static std::vector<InstanceID> LiveIds()
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(Object::kClassID, &objects, true);
        std::vector<InstanceID> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        return ids;
    }

private:
    std::vector<InstanceID> m_Before;
};
