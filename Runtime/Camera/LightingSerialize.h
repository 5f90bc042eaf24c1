#pragma once
// Field forms shared by the lighting and culling classes: a layer mask as a
// "BitField". Their colours and vectors go through the math value traits.
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace lighting_serialize
{
constexpr FieldMetaFlags kHideInEditor = 0x800;
constexpr FieldMetaFlags kBitFieldMetaFlags = 0x400001;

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
