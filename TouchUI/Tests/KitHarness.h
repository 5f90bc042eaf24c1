#pragma once
// The kit's input test fixture: the bench of TestSupport/KitBench.h set up
// before each test and taken down after it. Touches go in at the engine's
// touch table (m_Touches), the mouse and the keyboard are scripted, Step(dt)
// runs one frame.
#include <gtest/gtest.h>
#include "TouchUI/TestSupport/KitBench.h"

namespace kit_test
{
class KitHarness : public ::testing::Test, public KitBench
{
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};
} // namespace kit_test
