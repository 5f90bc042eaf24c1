/*
 * Copies, moves, overwrites and searches trees whose nodes own their children by value and point
 * back at their parent. Copying and moving replace a node's whole content, while Assign works in
 * place and recycles the child nodes already there. Each of these ends by pointing the direct
 * children at their new parent, because a child that was copied has no parent yet and one that was
 * moved still names the old one. The upward links must be right for Assign, which follows them to
 * detect overlapping trees. The searches go through children in order and take the first match.
 */
#include "Runtime/Serialize/TypeTree.h"
#include <cstring>

// Copying the list runs this constructor for every child, which adopts its own children in turn,
// so adopting one level here is enough for the whole subtree. The copy itself is a root without a
// parent.
TypeTree::TypeTree(const TypeTree& other)
    : m_Children(other.m_Children)
    , m_Father(nullptr)
    , m_Type(other.m_Type)
    , m_Name(other.m_Name)
    , m_ByteSize(other.m_ByteSize)
    , m_Index(other.m_Index)
    , m_IsArray(other.m_IsArray)
    , m_Version(other.m_Version)
    , m_MetaFlag(other.m_MetaFlag)
    , m_ByteOffset(other.m_ByteOffset)
    , m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Children(std::move(other.m_Children))
    , m_Father(nullptr)
    , m_Type(std::move(other.m_Type))
    , m_Name(std::move(other.m_Name))
    , m_ByteSize(other.m_ByteSize)
    , m_Index(other.m_Index)
    , m_IsArray(other.m_IsArray)
    , m_Version(other.m_Version)
    , m_MetaFlag(other.m_MetaFlag)
    , m_ByteOffset(other.m_ByteOffset)
    , m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        // The copy is complete before this node changes, so `other` may be a node below this one
        // that the move then frees.
        TypeTree copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this == &other)
        return *this;
    // The parent stays: this node keeps its place in its own tree.
    m_Children = std::move(other.m_Children);
    m_Type = std::move(other.m_Type);
    m_Name = std::move(other.m_Name);
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    AdoptChildren();
    return *this;
}

void TypeTree::AdoptChildren()
{
    // List nodes keep their addresses when moved or copied as a whole, but
    // their parent is now this node.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

void TypeTree::Reset()
{
    *this = TypeTree();
    // Move assignment deliberately keeps the parent, so it has to be cleared separately.
    m_Father = nullptr;
}

namespace
{
// Climbs the parent links from the node, counting a node as lying within itself. The cost is the
// node's depth, not the size of the tree.
bool LiesWithin(const TypeTree& node, const TypeTree& subtreeRoot)
{
    for (const TypeTree* walk = &node; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == &subtreeRoot)
            return true;
    }
    return false;
}
} // namespace

void TypeTree::Assign(const TypeTree& other)
{
    if (this == &other)
        return;
    // From a node of its own subtree, or from an ancestor, the pairwise reuse
    // below would free or grow the very nodes it is copying from.
    if (LiesWithin(other, *this) || LiesWithin(*this, other))
    {
        // The copy is a root of its own, so the nested call finds no overlap and goes on to the
        // pairwise reuse.
        const TypeTree copy(other);
        Assign(copy);
        return;
    }
    // With three children here and five in `other`, three are assigned and two appended; with five
    // here and three there, the last two are erased. If this list runs out first, the erase covers
    // an empty range.
    auto mine = m_Children.begin();
    auto theirs = other.m_Children.begin();
    for (; mine != m_Children.end() && theirs != other.m_Children.end(); ++mine, ++theirs)
        mine->Assign(*theirs);
    // The list frees the surplus nodes with their subtrees.
    m_Children.erase(mine, m_Children.end());
    // Appended nodes are full copies, so unlike the reused ones they arrive with the byte offset
    // and data address of `other`.
    for (; theirs != other.m_Children.end(); ++theirs)
        m_Children.push_back(*theirs);
    AdoptChildren();

    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
}

void TypeTree::DestroyChildren()
{
    m_Children.clear();
}

const TypeTree* TypeTree::FindChild(const char* name) const
{
    for (const TypeTree& child : m_Children)
    {
        if (std::strcmp(child.m_Name.c_str(), name) == 0)
            return &child;
    }
    return nullptr;
}

TypeTree* TypeTree::FindChild(const char* name)
{
    return const_cast<TypeTree*>(static_cast<const TypeTree*>(this)->FindChild(name));
}

size_t TypeTree::CountNodes() const
{
    size_t count = 1;
    for (const TypeTree& child : m_Children)
        count += child.CountNodes();
    return count;
}

const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTree* current = &node;
    const char* component = path;
    for (;;)
    {
        // "m_Name.Array.size" is taken as components of 6, 5 and 4 characters. The last has no dot
        // after it, so its length runs to the end of the string.
        const char* end = std::strchr(component, '.');
        const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
        const TypeTree* taken = nullptr;
        for (const TypeTree& child : current->m_Children)
        {
            // The component is not null-terminated at its dot, hence a length and memcmp.
            // Comparing lengths first keeps "m_Na" from matching "m_Name" and the memcmp inside
            // both strings.
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), component, length) == 0)
            {
                // Only the first sibling of a given name is followed; there is no return to a
                // later one if the rest of the path fails.
                taken = &child;
                break;
            }
        }
        // Covers both ends of the walk: null when a component has no match, or the match of the
        // last component.
        if (taken == nullptr || end == nullptr)
            return taken;
        current = taken;
        component = end + 1;
    }
}

TypeTree* FindTypeTreeNodeByPath(TypeTree& node, const char* path)
{
    return const_cast<TypeTree*>(FindTypeTreeNodeByPath(static_cast<const TypeTree&>(node), path));
}
