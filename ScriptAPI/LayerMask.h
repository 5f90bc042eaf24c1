#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.LayerMask: one bit per layer (bit n = layer n); -1 is every layer.
struct LayerMask
{
    int32_t m_Mask;

    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
    static LayerMask FromInt(int32_t bits) { return LayerMask{bits}; }

    // Outside 0..31 the engine logs "Layer index out of bounds" and gives "".
    static Ref<System::String> LayerToName(int32_t layer);
    // -1 for a name no layer has.
    static int32_t NameToLayer(Ref<System::String> name);
    // The bits of the named layers 1 to 31; layer 0 and unknown names add nothing.
    static int32_t MaskFromNames(Ref<Durnex::Array<Ref<System::String>>> names);
};

void RegisterLayerMaskClass(Durnex::Image* image);
} // namespace OrvelEngine
