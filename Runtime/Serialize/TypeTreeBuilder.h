#pragma once
#include <cstdint>
#include "Runtime/Serialize/TransferKind.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"

// Builds a TypeTree from a class's type-tree transfer body. Every BeginNode
// or BeginArrayNode is matched by EndNode or EndArrayNode; the tree is
// complete when the current node is none again. Nodes are numbered in pre-order.
class TypeTreeBuilder : public TransferKindFlags<TransferKind::kTypeTree>
{
public:
    // `objectAddress` and `objectSize` describe the object whose fields are
    // described, so that nodes can record their byte offsets inside it.
    TypeTreeBuilder(TypeTree& root, TransferOptions options, const void* objectAddress, int32_t objectSize);

    TransferOptions GetOptions() const { return m_Options; }

    // Opens a node: the root on the first call, else the current node's new
    // last child, which inherits the current node's meta flags (less
    // kAnyChildUsesAlignBytesFlag).
    void BeginNode(const char* name, const char* typeName, const void* data, FieldMetaFlags metaFlags);
    // Closes the current node and adds its byte size to the parent's.
    void EndNode();
    // Opens an array node with its "size" child; the element follows as "data".
    void BeginArrayNode(const char* name, const char* typeName, const void* data, FieldMetaFlags metaFlags);
    // Closes an array: arrays are variable-sized.
    void EndArrayNode();
    // Marks the last closed child as followed by padding to a multiple of 4.
    void AlignTo4();
    void SetLayoutVersion(int32_t version);
    // Sets the open node's byte size (a leaf's, such as 4 for "int").
    void SetByteSize(int32_t byteSize);
    // A block of raw bytes: "TypelessData" { "size" "int", "data" "UInt8" }, aligned after.
    void DescribeTypelessBlock(const char* name, FieldMetaFlags metaFlags);
    void FinishTypelessBlock() {}

    // The open node; null before the root is opened and after it is closed.
    TypeTree* GetCurrentNode() const { return m_Current; }
    // Detaches the last closed child and its subtree from the data it was
    // described from (an element described through a temporary).
    void ForgetDataOfLastChild();

    template<class T>
    void Transfer(T& data, const char* name, FieldMetaFlags metaFlags = 0);

private:
    TransferOptions m_Options;
    TypeTree* m_Root;
    TypeTree* m_Current = nullptr;
    const uint8_t* m_ObjectAddress;
    int32_t m_ObjectSize;
    int32_t m_NextIndex = 0;
};

// Resets `tree` and describes one object through `describe`, which receives
// the builder and opens the root itself ("Base", with the class's name).
template<class Describe>
void BuildTypeTreeForData(TypeTree& tree, TransferOptions options, const void* objectAddress, int32_t objectSize, Describe&& describe)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, options, objectAddress, objectSize);
    describe(builder);
}
