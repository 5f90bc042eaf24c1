/*
 * Turns the per-stage programs of a pass into one GpuShaderPrograms set and hands it to the
 * device. A device that is not threadable gets the stages and the property sheet itself, with the
 * layout of fog mode 0. A threadable one gets the layout of the current fog mode and a buffer of
 * values already read from the sheet, which exists only for the duration of the call.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
// The renderers whose programs have fog variants (null, the GLES family).
bool RendererPatchesFog(int renderer)
{
    return renderer == 0 || renderer == 8 || renderer == 10 || renderer == 11;
}
} // namespace

namespace GraphicsHelper
{
void SetShaders(GfxDevice& device, const PassStageProgram* const stages[kShaderStageCount],
                const Teolin::PropertySheet* props)
{
    // A fixed-function pass names no program: the devices get one shared
    // empty set instead of a fresh one cleared on every pass.
    bool anyStage = false;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        anyStage = anyStage || stages[stage] != nullptr;
    if (!anyStage)
    {
        static const GpuShaderPrograms kNoPrograms;
        if (device.IsThreadable())
            static_cast<GfxThreadableDevice&>(device).SetShadersRenderThread(kNoPrograms);
        else
            device.SetShadersMainThread(kNoPrograms, props);
        return;
    }
    if (!device.IsThreadable())
    {
        GpuShaderPrograms programs;
        for (int stage = 0; stage < kShaderStageCount; ++stage)
        {
            if (stages[stage] == nullptr)
                continue;
            programs.programs[stage] = stages[stage]->program;
            programs.params[stage] = stages[stage]->parameters[0];
            programs.stages[stage] = stages[stage];
        }
        device.SetShadersMainThread(programs, props);
        return;
    }
    auto& threadable = static_cast<GfxThreadableDevice&>(device);
    const int fogMode = RendererPatchesFog(device.GetRenderer()) ? device.GetFogParams().mode : 0;
    // Renderer 8 in fog mode 2 uses parameters[2]; renderer 16 has its mode forced to 0 above and
    // uses parameters[0], as does a mode outside 0 to 3.
    const int layoutIndex = fogMode < 0 || fogMode > 3 ? 0 : fogMode;

    GpuShaderPrograms programs;
    uint8_t* buffers[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        const PassStageProgram* sub = stages[stage];
        if (sub == nullptr)
            continue;
        GpuProgramParameters* layout = sub->parameters[layoutIndex];
        // This has to come before the size is read below: a layout that was never filled still
        // reports a values size of 0, and its stage would be bound without values.
        if (layout != nullptr && sub->program != nullptr && layout->GetStatus() != GpuProgramParameters::kStatusReady)
        {
            ChannelAssigns unused;
            threadable.PatchFogIntoProgram(*sub->program, fogMode, *layout,
                                           sub->channels != nullptr ? *sub->channels : unused);
        }
        if (layout != nullptr && layout->GetValuesSize() >= 1)
        {
            // The values writer may copy whole vectors: room for one more.
            const size_t size = static_cast<size_t>(layout->GetValuesSize()) + 16;
            // Stages without values keep a null buffer, which the device receives as null and the
            // release loop skips. A layout of 40 bytes allocates 56.
            buffers[stage] = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
            layout->PrepareValues(props, buffers[stage], buffers[stage], nullptr, nullptr);
        }
        programs.programs[stage] = sub->program;
        programs.params[stage] = layout;
        programs.values[stage] = buffers[stage];
    }
    // The buffers are freed right after this call, so the device must have consumed or copied the
    // values by the time it returns.
    threadable.SetShadersRenderThread(programs);
    for (uint8_t* buffer : buffers)
    {
        if (buffer != nullptr)
            ORVEL_FREE(kMemTempAlloc, buffer);
    }
}
} // namespace GraphicsHelper
