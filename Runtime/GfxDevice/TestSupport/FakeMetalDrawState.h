#pragma once
// Stands in for the Metal draw state (pipeline and depth-stencil states,
// per-draw built-in values) until the device has its own: it answers true
// for every draw, notes each call with the layout it was given, and binds
// the constant block of the stages that have a program as the device's
// draw would, committing it afterwards.
#include <vector>
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

class FakeMetalDrawState : public MetalDrawState
{
public:
    struct Applied
    {
        MTLVertexDescriptor* descriptor;
        bool readsDefaultColor;
        bool immediate;
    };

    FakeMetalDrawState() { SetMetalDrawState(this); }
    ~FakeMetalDrawState() override { SetMetalDrawState(nullptr); }
    FakeMetalDrawState(const FakeMetalDrawState&) = delete;
    FakeMetalDrawState& operator=(const FakeMetalDrawState&) = delete;

    void BeforeDrawCall(GfxDeviceMetal&, bool immediateMode) override { beforeDrawCalls.push_back(immediateMode); }
    bool Apply(GfxDeviceMetal& device, const MetalVertexLayoutEntry& layout, bool immediateMode) override
    {
        applied.push_back({layout.descriptor, layout.readsDefaultColor, immediateMode});
        if (!answer)
            return false;
        MetalConstantBufferRing& constants = device.GetConstantBuffers();
        if (constants.BlockSize() > 0)
        {
            MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
            constants.BindStage(kShaderVertex, encoder);
            constants.BindStage(kShaderFragment, encoder);
            constants.CommitBlock();
        }
        return true;
    }

    bool answer = true;
    std::vector<bool> beforeDrawCalls;
    std::vector<Applied> applied;
};
