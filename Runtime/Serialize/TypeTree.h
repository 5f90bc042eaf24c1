#pragma once
#include <cstdint>
#include <list>
#include <string>
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/TransferOptions.h"

// One node of a type tree: the description of a field's streamed layout,
// with its children in declaration order. Nodes and their strings are
// charged to the memory label "TypeTree". Copying a node copies its subtree.
class TypeTree
{
public:
    typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemTypeTree>> String;
    // A list keeps every node at one address while siblings are added, so
    // parents and the builder can point at nodes.
    typedef std::list<TypeTree, LabelledAllocator<TypeTree, kMemTypeTree>> Children;

    TypeTree() = default;
    TypeTree(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(const TypeTree& other);
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Back to a fresh node: no children, no parent, the defaults below.
    void Reset();
    // Makes this node a deep copy of `other`, reusing the children it already
    // has pairwise from the front; surplus children are freed, missing ones
    // copied in order. Unlike a copy, the byte offset and the data address
    // keep their values: they describe where this tree's own object lies.
    void Assign(const TypeTree& other);
    // Frees every child with its subtree.
    void DestroyChildren();
    // The first child with this field name, or null.
    const TypeTree* FindChild(const char* name) const;
    TypeTree* FindChild(const char* name);
    // Nodes in this subtree, this one included.
    size_t CountNodes() const;

    Children m_Children;
    TypeTree* m_Father = nullptr;
    String m_Type;
    String m_Name;
    // Bytes in the streamed form; -1 when variable.
    int32_t m_ByteSize = -1;
    // Pre-order number in the whole tree; -1 when unnumbered.
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    // Layout version of the class or struct described.
    int32_t m_Version = 1;
    FieldMetaFlags m_MetaFlag = 0;
    // Offset of the field's data from the start of the described object; -1
    // when the data does not lie inside it.
    int32_t m_ByteOffset = -1;
    // Where the field's data lay while the tree was built.
    const void* m_DirectPtr = nullptr;

private:
    void AdoptChildren();
};

// The node of a field reached from `node`'s children by a path of field names
// joined by "." (the root's own name is not part of it), or null. Names match
// bytewise; an empty name in the path (two dots, a trailing dot) matches only
// a child with an empty name.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, const char* path);
TypeTree* FindTypeTreeNodeByPath(TypeTree& node, const char* path);
