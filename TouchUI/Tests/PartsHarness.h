#pragma once
// The control bench with the engine of the controls' own parts: knobs,
// remainder sprites and carets are made as child sprites of the recording
// sprite engine and moved through local positions.
#include "TouchUI/TestSupport/FakeControlPartsEngine.h"
#include "TouchUI/Tests/ControlHarness.h"

namespace kit_test
{
class PartsHarness : public ControlHarness
{
protected:
    FakeControlPartsEngine parts{bench, controls};

    // Share of a sprite kept by its right cut (from the left edge) and by
    // its left cut (up to the right edge).
    static float LeftShare(const SpriteRoot& s) { return s.cutBottomRight.x; }
    static float RightShare(const SpriteRoot& s) { return s.cutTopLeft.x; }

    // A ray straight down +z through a point of the world (as the bench's
    // cameras cast).
    static OrvelEngine::Ray RayThrough(float x, float y)
    {
        return OrvelEngine::Ray::Make({x, y, -100.0F}, {0.0F, 0.0F, 1.0F});
    }
    static POINTER_INFO RayPointer(InputEvent kind, float x, float y, int32_t type = kPointerTouch)
    {
        POINTER_INFO ptr = Pointer(kind, type);
        ptr.ray = RayThrough(x, y);
        return ptr;
    }
};
} // namespace kit_test
