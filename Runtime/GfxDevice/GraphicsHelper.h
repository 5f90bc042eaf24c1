#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
namespace Teolin
{
class PropertySheet;
}

// What the pass binding reads of the program of one shader stage: the
// device's program, one parameter layout per fog mode (0 none, 1 linear,
// 2 exponential, 3 exponential squared; a fog variant gathers its own), and
// the vertex channels of the stage. The shader runtime owns the data.
struct PassStageProgram
{
    GpuProgram* program = nullptr;
    GpuProgramParameters* parameters[4] = {nullptr, nullptr, nullptr, nullptr};
    ChannelAssigns* channels = nullptr;
};

namespace GraphicsHelper
{
enum { kShaderStageCount = 6 };

// Binds the programs of a pass (null: the stage has no program; 1 is the
// vertex stage, 2 the fragment stage). On a threadable device each stage's
// layout for the current fog mode is made ready (building the fog variant
// on its first use) and filled from the property sheet for the one call.
void SetShaders(GfxDevice& device, const PassStageProgram* const stages[kShaderStageCount],
                const Teolin::PropertySheet* props);
} // namespace GraphicsHelper
