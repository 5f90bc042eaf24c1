#pragma once
// A real manager of class T made fresh, awoken as if loaded and set into a
// manager slot for the life of the test; the slot is emptied and the
// manager deleted at the end.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/Object.h"

template<class T>
class MadeManager
{
public:
    explicit MadeManager(int slot) : m_Slot(slot)
    {
        m_Made = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Made, nullptr);
        if (m_Made == nullptr)
            return;
        SetManagerInContext(slot, m_Made);
        m_Made->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    ~MadeManager()
    {
        if (m_Made == nullptr)
            return;
        SetManagerInContext(m_Slot, nullptr);
        DeleteObject(m_Made);
    }
    MadeManager(const MadeManager&) = delete;
    MadeManager& operator=(const MadeManager&) = delete;

    T* Get() const { return m_Made; }

private:
    int m_Slot;
    T* m_Made = nullptr;
};
