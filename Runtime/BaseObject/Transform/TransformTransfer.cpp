#include "Runtime/BaseObject/Transform/Transform.h"
#include <cstring>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CorruptedDataLog.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

// Shared by RectTransform. Stream: rotation x y z w, position x y z, scale
// x y z as float32, then (unless hierarchy links are skipped) the children
// and the father as references.

namespace
{
const FieldMetaFlags kValueFieldFlags = 0x800;
const FieldMetaFlags kChildrenFlags = 0x10041;
const FieldMetaFlags kFatherFlags = 0x10001;

bool SkipsHierarchyLinks(TransferOptions options)
{
    return (options & kSkipHierarchyLinks) != 0;
}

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

template<class TransferFunction>
void TransferChildren(TransferFunction& transfer, Transform::TransformList& children)
{
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.GetReader().GetActiveResourceImage() != nullptr)
        {
            ReadChildrenFromResourceImage(transfer, children);
            return;
        }
    }
    transfer.Transfer(children, "m_Children", kChildrenFlags);
}
} // namespace

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kValueFieldFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kValueFieldFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kValueFieldFlags);
    if (!SkipsHierarchyLinks(transfer.GetOptions()))
    {
        CountLinkWrite();
        TransferChildren(transfer, m_Children);
        transfer.Transfer(m_Father, "m_Father", kFatherFlags);
    }
    if constexpr (TransferFunction::kIsReading)
        UpdateLocalScaleType();
}
ORVEL_INSTANTIATE_TRANSFER(Transform);
