#pragma once
// Field forms shared by the lighting and culling classes: a colour as four
// floats, a vector as three and a layer mask as a "BitField".
#include <cstdint>
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace lighting_serialize
{
constexpr FieldMetaFlags kHideInEditor = 0x800;
constexpr FieldMetaFlags kBitFieldMetaFlags = 0x400001;

template<class TransferFunction>
void TransferColor(TransferFunction& transfer, ColorRGBA& color, const char* name, FieldMetaFlags flags)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode(name, "ColorRGBA", &color, flags);
    transfer.Transfer(color.r, "r");
    transfer.Transfer(color.g, "g");
    transfer.Transfer(color.b, "b");
    transfer.Transfer(color.a, "a");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}

// A "Vector3f" of "x", "y", "z" floats: three floats in the stream.
template<class TransferFunction>
void TransferVector3(TransferFunction& transfer, Vector3f& vector, const char* name, FieldMetaFlags flags = 0)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode(name, "Vector3f", &vector, flags);
    transfer.Transfer(vector.x, "x");
    transfer.Transfer(vector.y, "y");
    transfer.Transfer(vector.z, "z");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}

template<class TransferFunction>
void TransferBitField(TransferFunction& transfer, uint32_t& bits, const char* name)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, "BitField", &bits, 0);
        transfer.SetLayoutVersion(2);
    }
    transfer.Transfer(bits, "m_Bits", kBitFieldMetaFlags);
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}
} // namespace lighting_serialize
