#pragma once
// Field forms shared by the line, trail and legacy particle classes: a
// "Vector3f" node with float children x, y, z, and a packed colour stored as
// one "ColorRGBA" node holding the word "rgba".
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace strip_transfer
{
// Vector nodes carry this flag in their type trees.
constexpr FieldMetaFlags kVectorNodeFlag = 0x200000;
// The legacy particle classes' fields that the inspector shows carry this flag.
constexpr FieldMetaFlags kShownInInspector = 0x800;

template<class TransferFunction>
void TransferVector3(TransferFunction& transfer, Vector3f& value, const char* name, FieldMetaFlags metaFlags = 0)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode(name, "Vector3f", &value, metaFlags | kVectorNodeFlag);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}

// The element of a serialized point list.
struct SerializedPoint
{
    static const char* TypeName() { return "Vector3f"; }
    static constexpr size_t kMinStreamedSize = 12;
    static constexpr bool kMayHoldReferences = false;
    Vector3f value;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
};

// A packed colour as its "rgba" word.
struct SerializedColor
{
    static const char* TypeName() { return "ColorRGBA"; }
    static constexpr size_t kMinStreamedSize = 4;
    static constexpr bool kMayHoldReferences = false;
    uint32_t rgba = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

template<class TransferFunction>
void TransferColor(TransferFunction& transfer, PackedColorRGBA& color, const char* name, FieldMetaFlags metaFlags = 0)
{
    SerializedColor word{color.GetUInt32()};
    TransferTemporaryValue(transfer, word, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
        color = PackedColorRGBA::FromUInt32(word.rgba);
}
} // namespace strip_transfer
