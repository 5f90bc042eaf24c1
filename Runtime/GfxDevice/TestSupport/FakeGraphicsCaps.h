#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Stand-in for a created device's capability report in tests: sets the
// values a device would have found, and puts the previous record back when
// it goes.
class FakeGraphicsCaps
{
public:
    explicit FakeGraphicsCaps(const GraphicsCapabilities& caps) : m_Previous(GetGraphicsCaps()) { GetGraphicsCaps() = caps; }
    ~FakeGraphicsCaps() { GetGraphicsCaps() = m_Previous; }
    FakeGraphicsCaps(const FakeGraphicsCaps&) = delete;
    FakeGraphicsCaps& operator=(const FakeGraphicsCaps&) = delete;

private:
    GraphicsCapabilities m_Previous;
};
