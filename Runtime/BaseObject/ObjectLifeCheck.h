#pragma once
#include <cstdint>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"

// Script callbacks may destroy an object at once (a camera in its cull, a font
// in its rebuild event, a view in its serializer); the code after them asks
// this before it touches the object again. Never reads the object: it may be
// freed.
class ObjectLifeCheck
{
public:
    explicit ObjectLifeCheck(const Object& object)
        : m_Object(&object), m_ID(object.GetInstanceID()), m_Withdrawals(CountObjectWithdrawals())
    {
    }

    bool IsAlive() const
    {
        // Nothing left the id table since: no lookup needed.
        return CountObjectWithdrawals() == m_Withdrawals || FindLiveObject(m_ID) == m_Object;
    }

private:
    const Object* m_Object;
    InstanceID m_ID;
    uint64_t m_Withdrawals;
};
