#pragma once
// The fixed-function values of a pass (blend alpha reference, material
// colours, constant colour, fog) handed to the active device. Each value is
// a literal or a reference to a shader property: resolved through the
// property sheet (and the global and built-in values behind it), or, while
// the device records a display list, handed over unresolved so that the
// recording resolves them when it plays.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

namespace Teolin
{
class PropertySheet;

// A float with property id -1 is its literal, else the sheet's value (0
// when the sheet has none).
float ResolvePassFloat(const ShaderFloatValue& value, const PropertySheet* sheet);
// A colour with whole-colour id -1 resolves component by component, else
// all four components come from the sheet's vector.
void ResolvePassColor(const ShaderVectorValue& value, const PropertySheet* sheet, float out[4]);

void ApplyPassBlendState(const DeviceBlendState* state, const ShaderFloatValue& alphaRef, const PropertySheet* sheet);
void ApplyPassMaterialState(const ShaderVectorValue& ambient, const ShaderVectorValue& diffuse,
                            const ShaderVectorValue& specular, const ShaderVectorValue& emission,
                            const ShaderFloatValue& shininess, const PropertySheet* sheet);
void ApplyPassColorState(const ShaderVectorValue& color, const PropertySheet* sheet);
void ApplyPassFogState(int mode, const ShaderFloatValue& start, const ShaderFloatValue& end, const ShaderFloatValue& density,
                       const ShaderVectorValue& color, const PropertySheet* sheet);
} // namespace Teolin
