/*
 * Turns nested begin and end calls into a tree written straight into the caller's root node. The
 * open node is the cursor: beginning a node descends into it, and ending it climbs back through
 * the parent link while folding its size and alignment mark into the parent. A parent's size is
 * therefore settled only once its last child is closed. Arrays and raw blocks are composed from
 * the same two steps.
 */
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include <cstddef>

namespace
{
void ForgetData(TypeTree& node)
{
    node.m_DirectPtr = nullptr;
    node.m_ByteOffset = -1;
    for (TypeTree& child : node.m_Children)
        ForgetData(child);
}
} // namespace

TypeTreeBuilder::TypeTreeBuilder(TypeTree& root, TransferOptions options, const void* objectAddress, int32_t objectSize)
    : m_Options(options)
    , m_Root(&root)
    , m_ObjectAddress(static_cast<const uint8_t*>(objectAddress))
    , m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::BeginNode(const char* name, const char* typeName, const void* data, FieldMetaFlags metaFlags)
{
    TypeTree* node;
    if (m_Current != nullptr)
    {
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // The masked flag tells about the current node's existing children, so a new node must not
        // start with it. AlignTo4 marks a child after it is closed, so that mark does not reach
        // the child's own children.
        node->m_MetaFlag = metaFlags | (m_Current->m_MetaFlag & ~static_cast<FieldMetaFlags>(kAnyChildUsesAlignBytesFlag));
    }
    else
    {
        node = m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Name = name != nullptr ? name : "";
    node->m_Type = typeName != nullptr ? typeName : "";
    // Zero lets EndNode sum the children; the default of -1 would make every node variable-sized.
    node->m_ByteSize = 0;

    // A skipped node uses up no number: if the second of three nodes is skipped, they get 0, -1
    // and 1.
    if ((node->m_MetaFlag & kUnnumberedNodeFlag) != 0 && (m_Options & kLeaveFlaggedNodesUnnumbered) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    if (m_ObjectAddress != nullptr && data != nullptr)
    {
        // Data outside the object (a field of an owned block on the heap) may
        // lie further away than 32 bits reach: compare before narrowing.
        const std::ptrdiff_t offset = static_cast<const uint8_t*>(data) - m_ObjectAddress;
        // The end is exclusive: in a 40-byte object offset 39 is recorded, while 40 leaves
        // m_ByteOffset untouched.
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = static_cast<int32_t>(offset);
    }
    node->m_DirectPtr = data;
}

void TypeTreeBuilder::EndNode()
{
    // An unbalanced body gives a wrong tree, never a crash.
    if (m_Current == nullptr)
        return;
    TypeTree* child = m_Current;
    TypeTree* parent = child->m_Father;
    m_Current = parent;
    if (parent == nullptr)
        return;
    // Once -1, a parent stays -1 whatever is closed after. Padding is not counted: a 1-byte child
    // marked for alignment and a 4-byte one add up to 5.
    if (child->m_ByteSize == -1 || parent->m_ByteSize == -1)
        parent->m_ByteSize = -1;
    else
        parent->m_ByteSize += child->m_ByteSize;
    if ((child->m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::BeginArrayNode(const char* name, const char* typeName, const void* data, FieldMetaFlags metaFlags)
{
    // The array node itself gets no address; the caller's goes to the "size" child.
    BeginNode(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginNode("size", "int", data, 0);
    m_Current->m_ByteSize = 4;
    EndNode();
}

void TypeTreeBuilder::EndArrayNode()
{
    // Replaces the sum of one count and one element, such as 4 + 2 = 6, before EndNode passes the
    // size on to the parent.
    if (m_Current != nullptr)
        m_Current->m_ByteSize = -1;
    EndNode();
}

void TypeTreeBuilder::AlignTo4()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::SetLayoutVersion(int32_t version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuilder::SetByteSize(int32_t byteSize)
{
    if (m_Current != nullptr)
        m_Current->m_ByteSize = byteSize;
}

void TypeTreeBuilder::DescribeTypelessBlock(const char* name, FieldMetaFlags metaFlags)
{
    BeginArrayNode(name, "TypelessData", nullptr, metaFlags);
    BeginNode("data", "UInt8", nullptr, metaFlags);
    m_Current->m_ByteSize = 1;
    EndNode();
    m_Current->m_ByteSize = -1;
    EndNode();
    // The block is closed by now, so the mark lands on the whole block as the last child of the
    // surrounding node. If the block was the root, no node is open and nothing is marked.
    AlignTo4();
}

void TypeTreeBuilder::ForgetDataOfLastChild()
{
    if (m_Current != nullptr && !m_Current->m_Children.empty())
        ForgetData(m_Current->m_Children.back());
}
