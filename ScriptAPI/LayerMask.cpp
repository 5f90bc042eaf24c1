/*
 * Turns layer names and numbers into each other through two engine calls and packs named layers
 * into one bit mask. MaskFromNames resolves its names through NameToLayer, and
 * RegisterLayerMaskClass publishes the methods to scripts, with both conversions under the one
 * name op_Implicit.
 */
#include "ScriptAPI/LayerMask.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<System::String*(int32_t)> s_LayerToName("OrvelEngine.LayerMask::LayerToName(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::String*)> s_NameToLayer("OrvelEngine.LayerMask::NameToLayer(System.String)");
} // namespace

Ref<System::String> LayerMask::LayerToName(int32_t layer) { return Ref<System::String>(s_LayerToName(layer)); }
int32_t LayerMask::NameToLayer(Ref<System::String> name) { return s_NameToLayer(name.Get()); }

int32_t LayerMask::MaskFromNames(Ref<Durnex::Array<Ref<System::String>>> names)
{
    if (names.Get() == nullptr)
        Durnex::ThrowNullReferenceException("names");
    // Collected unsigned because bit 31 is the sign bit of int32_t. Names on layers 3 and 5 give 8
    // | 32 = 40; a repeated name changes nothing, and an empty array gives 0.
    uint32_t mask = 0;
    for (const Ref<System::String>& name : *names)
    {
        // A name that matches no layer (-1) must not set layer 31.
        const int32_t layer = NameToLayer(name);
        if (layer >= 1 && layer <= 31)
            mask |= 1u << layer;
    }
    return static_cast<int32_t>(mask);
}

void RegisterLayerMaskClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<LayerMask>(image, "OrvelEngine", "LayerMask")
        .Field("m_Mask", &LayerMask::m_Mask)
        .Method<&LayerMask::ToInt>("op_Implicit")
        .Method<&LayerMask::FromInt>("op_Implicit")
        .Method<&LayerMask::LayerToName>("LayerToName")
        .Method<&LayerMask::NameToLayer>("NameToLayer")
        .Method<&LayerMask::MaskFromNames>("MaskFromNames")
        .Build();
}
} // namespace OrvelEngine
