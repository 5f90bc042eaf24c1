#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"

// Script callbacks of a cull or a render may destroy the camera (or its game
// object, or the texture it draws into) at once; the code after them asks
// this before it touches the object again. Never reads the object: it may be
// freed.
class CameraLifeCheck
{
public:
    explicit CameraLifeCheck(const Object& object)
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
