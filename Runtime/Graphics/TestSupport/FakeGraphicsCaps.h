#pragma once
#include "Runtime/Graphics/GraphicsCaps.h"

// Stand-in for the graphics device's capability report in tests: sets the
// values a created device would, and puts the defaults back when it goes.
class FakeGraphicsCaps
{
public:
    explicit FakeGraphicsCaps(const GraphicsCapabilities& caps) { SetGraphicsCaps(caps); }
    ~FakeGraphicsCaps() { SetGraphicsCaps(GraphicsCapabilities()); }
    FakeGraphicsCaps(const FakeGraphicsCaps&) = delete;
    FakeGraphicsCaps& operator=(const FakeGraphicsCaps&) = delete;
};
