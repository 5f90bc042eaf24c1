#pragma once
// A physics scene stepped through the player loop's real fixed steps, with
// the clock saying it is inside them.
#include <cmath>
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

class FixedStepPhysicsTest : public PhysicsTest
{
protected:
    void FixedSteps(int n)
    {
        m_Clock.SetInFixedStep(true);
        for (int i = 0; i < n; ++i)
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        m_Clock.SetInFixedStep(false);
    }
    static bool IsFiniteVector(const Vector3f& v)
    {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }

    FakeTimeManager m_Clock;
};
