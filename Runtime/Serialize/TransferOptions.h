#pragma once
#include <cstdint>

// The option word at the start of every transfer object. The bits below are
// the ones the transfers and every class body test; the creators of a
// transfer may set others for their own passes.
typedef uint32_t TransferOptions;

enum TransferOptionBits : uint32_t
{
    kNoTransferOptions = 0,
    // Reads or writes a serialized file: references take their file form
    // (file id and local id) instead of instance ids.
    kSerializeForFile = 0x1,
    // The type-tree builder leaves nodes that carry kUnnumberedNodeFlag unnumbered.
    kLeaveFlaggedNodesUnnumbered = 0x20,
    // The output is written in the other byte order (a big-endian target).
    kSwapEndianess = 0x200,
    // Hierarchy links (a component's game object, a game object's components,
    // a transform's parent and children) are left out by every transfer kind.
    kSkipHierarchyLinks = 0x4000,
    // The read runs on the loading thread.
    kReadOnLoadingThread = 0x800000,
};

// Per-field flags of type-tree nodes and of the remap transfer. The three
// below mean something to the builder; every other bit is chosen by the
// class bodies, kept unchanged, inherited by child nodes and handed to the
// remap functor.
typedef uint32_t FieldMetaFlags;

enum FieldMetaFlagBits : uint32_t
{
    kNoFieldMetaFlags = 0,
    // Taken with kLeaveFlaggedNodesUnnumbered: the node gets no index.
    kUnnumberedNodeFlag = 0x1000,
    // The streamed form is padded with zero bytes to a multiple of 4 after this field.
    kAlignBytesFlag = 0x4000,
    // Some node below this one carries kAlignBytesFlag.
    kAnyChildUsesAlignBytesFlag = 0x8000,
};
