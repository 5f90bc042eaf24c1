#pragma once
// The 3D physics manager of a test's engine, made from code and put in its
// manager slot as loading the global managers would; taken away again at
// the end of the scope (after the scene is gone).
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/PhysicsManager.h"

class PhysicsWorldScope
{
public:
    PhysicsWorldScope()
    {
        if (GetPhysicsManager() != nullptr)
            return;
        m_Made = static_cast<PhysicsManager*>(
            CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Made, nullptr);
        if (m_Made == nullptr)
            return;
        SetManagerInContext(kPhysicsManagerSlot, m_Made);
        m_Made->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    ~PhysicsWorldScope() { Release(); }
    PhysicsWorldScope(const PhysicsWorldScope&) = delete;
    PhysicsWorldScope& operator=(const PhysicsWorldScope&) = delete;

    void Release()
    {
        if (m_Made == nullptr)
            return;
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Made);
        m_Made = nullptr;
    }

private:
    PhysicsManager* m_Made = nullptr;
};
