#include "Runtime/BaseObject/Transform/Transform.h"
#include <cstring>
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Serialize/CorruptedDataLog.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

// Shared by RectTransform. Stream: rotation x y z w, position x y z, scale
// x y z as float32, then (unless hierarchy links are skipped) the children
// and the father as references.

namespace
{
const FieldMetaFlags kValueFieldFlags = 0x800;
// Marks the math value nodes (vectors, quaternions) of a type tree.
const FieldMetaFlags kMathValueNodeFlag = 0x200000;
const FieldMetaFlags kChildrenFlags = 0x10041;
const FieldMetaFlags kFatherFlags = 0x10001;

bool SkipsHierarchyLinks(TransferOptions options)
{
    return (options & kSkipHierarchyLinks) != 0;
}

void WriteFloats(BinaryWriteTransfer& transfer, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        transfer.WriteValue(values[i]);
}

void ReadFloats(BinaryReadTransfer& transfer, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        transfer.ReadValue(values[i]);
}

void DescribeFloats(TypeTreeBuilder& builder, const char* name, const char* typeName, float* values,
                    const char* const* componentNames, int count)
{
    builder.BeginNode(name, typeName, values, kValueFieldFlags);
    builder.GetCurrentNode()->m_MetaFlag |= kMathValueNodeFlag;
    for (int i = 0; i < count; ++i)
    {
        builder.BeginNode(componentNames[i], "float", &values[i], 0);
        builder.SetByteSize(4);
        builder.EndNode();
    }
    builder.EndNode();
}

const char* const kXYZW[] = {"x", "y", "z", "w"};

// In a resource image the children are stored as link words: a lazy id
// (bit 0 set) or 0. Anything else would be taken for an address, so it is
// dropped.
void DropAddressWords(LazyRef<Transform>* links, int32_t count, const char* streamName)
{
    int32_t dropped = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (links[i].GetRawWord() != 0 && !links[i].IsLazy())
        {
            links[i] = nullptr;
            ++dropped;
        }
    }
    if (dropped != 0)
        LogCorruptedData(streamName, FormatString("%d Transform child links that are not references",
                                                  dropped).c_str());
}

// The children read as a count and an offset into the pending resource
// image, whose memory the array borrows when it is aligned for the links.
void ReadChildrenFromResourceImage(BinaryReadTransfer& transfer, Transform::TransformList& children)
{
    typedef LazyRef<Transform> Link;
    const uint8_t* image = nullptr;
    const int32_t count = transfer.ReadArrayCount(sizeof(Link), &image, sizeof(Link));
    if (image == nullptr || count <= 0)
    {
        children.Clear();
        return;
    }
    const char* streamName = transfer.GetReader().GetStreamName();
    if (reinterpret_cast<uintptr_t>(image) % alignof(Link) == 0)
    {
        Link* first = const_cast<Link*>(reinterpret_cast<const Link*>(image));
        DropAddressWords(first, count, streamName);
        children.Borrow(first, first + count);
        return;
    }
    if (!children.OwnsData())
        children.Clear();
    children.ResizeUninitialized(static_cast<size_t>(count));
    if (children.Size() != static_cast<size_t>(count))
    {
        children.Clear();
        transfer.GetReader().MarkOutOfRange();
        return;
    }
    std::memcpy(static_cast<void*>(children.Data()), image, static_cast<size_t>(count) * sizeof(Link));
    DropAddressWords(children.Data(), count, streamName);
}
} // namespace

void Transform::TransferWrite(BinaryWriteTransfer& transfer)
{
    Super::TransferWrite(transfer);
    WriteFloats(transfer, m_LocalRotation.GetPtr(), 4);
    WriteFloats(transfer, m_LocalPosition.GetPtr(), 3);
    WriteFloats(transfer, m_LocalScale.GetPtr(), 3);
    if (SkipsHierarchyLinks(transfer.GetOptions()))
        return;
    transfer.Transfer(m_Children, "m_Children", kChildrenFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherFlags);
}

void Transform::TransferRead(BinaryReadTransfer& transfer)
{
    Super::TransferRead(transfer);
    ReadFloats(transfer, m_LocalRotation.GetPtr(), 4);
    ReadFloats(transfer, m_LocalPosition.GetPtr(), 3);
    ReadFloats(transfer, m_LocalScale.GetPtr(), 3);
    if (!SkipsHierarchyLinks(transfer.GetOptions()))
    {
        if (transfer.GetReader().GetActiveResourceImage() != nullptr)
            ReadChildrenFromResourceImage(transfer, m_Children);
        else
            transfer.Transfer(m_Children, "m_Children", kChildrenFlags);
        transfer.Transfer(m_Father, "m_Father", kFatherFlags);
    }
    UpdateLocalScaleType();
}

void Transform::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    Super::TransferRemapPPtrs(transfer);
    if (SkipsHierarchyLinks(transfer.GetOptions()))
        return;
    transfer.Transfer(m_Children, "m_Children", kChildrenFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherFlags);
}

void Transform::TransferTypeTree(TypeTreeBuilder& builder)
{
    Super::TransferTypeTree(builder);
    DescribeFloats(builder, "m_LocalRotation", "Quaternionf", m_LocalRotation.GetPtr(), kXYZW, 4);
    DescribeFloats(builder, "m_LocalPosition", "Vector3f", m_LocalPosition.GetPtr(), kXYZW, 3);
    DescribeFloats(builder, "m_LocalScale", "Vector3f", m_LocalScale.GetPtr(), kXYZW, 3);
    if (SkipsHierarchyLinks(builder.GetOptions()))
        return;
    builder.Transfer(m_Children, "m_Children", kChildrenFlags);
    builder.Transfer(m_Father, "m_Father", kFatherFlags);
}
