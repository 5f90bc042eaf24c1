#pragma once
// Reads bytes the way a reader driven only by a type tree would, to check
// that a type tree describes exactly what the write transfer produced.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"

// One field met on the walk: where its bytes lie in the stream (padding
// after it excluded) and, for a field whose data lies in the described
// object, its offset there.
struct WalkedField
{
    std::string path;
    const TypeTree* node;
    size_t begin;
    size_t end;
};

struct TypeTreeWalk
{
    // Every node met, in stream order; array elements appear once per element.
    std::vector<WalkedField> fields;
    // Where the walk stopped, and the first problem met (empty when none).
    size_t end = 0;
    std::string error;

    // The first field with this path ("m_Name", "m_Axes.Array.data.m_Name"), or null.
    const WalkedField* Find(const std::string& path) const
    {
        for (const WalkedField& field : fields)
        {
            if (field.path == path)
                return &field;
        }
        return nullptr;
    }
};

namespace type_tree_walk_detail
{
inline void Walk(const TypeTree& node, const std::string& path, const std::vector<uint8_t>& bytes, TypeTreeWalk& walk)
{
    if (!walk.error.empty())
        return;
    const size_t begin = walk.end;
    const size_t index = walk.fields.size();
    walk.fields.push_back(WalkedField{path, &node, begin, begin});
    if (node.m_IsArray != 0)
    {
        const TypeTree* size = node.FindChild("size");
        const TypeTree* data = node.FindChild("data");
        if (size == nullptr || data == nullptr || size->m_ByteSize != 4 || walk.end + 4 > bytes.size())
        {
            walk.error = "array " + path + " has no readable size or no data node";
            return;
        }
        int32_t count = 0;
        std::memcpy(&count, bytes.data() + walk.end, 4);
        walk.fields.push_back(WalkedField{path + ".size", size, walk.end, walk.end + 4});
        walk.end += 4;
        if (count < 0 || static_cast<size_t>(count) > bytes.size() - walk.end)
        {
            walk.error = "array " + path + " has the count " + std::to_string(count) + ", more than the bytes left";
            return;
        }
        for (int32_t i = 0; i < count; ++i)
            Walk(*data, path + ".data", bytes, walk);
    }
    else if (!node.m_Children.empty())
    {
        for (const TypeTree& child : node.m_Children)
            Walk(child, path.empty() ? std::string(child.m_Name.c_str()) : path + "." + child.m_Name.c_str(), bytes, walk);
    }
    else
    {
        if (node.m_ByteSize <= 0)
        {
            walk.error = "leaf " + path + " has no fixed size";
            return;
        }
        if (walk.end + static_cast<size_t>(node.m_ByteSize) > bytes.size())
        {
            walk.error = "leaf " + path + " runs past the end of the bytes";
            return;
        }
        walk.end += static_cast<size_t>(node.m_ByteSize);
    }
    walk.fields[index].end = walk.end;
    if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
        walk.end = (walk.end + 3) / 4 * 4;
}
} // namespace type_tree_walk_detail

// Walks the fields below `root` (the "Base" node of an object) over `bytes`,
// from the start. Paths leave the root's own name out. The walk points into
// the tree, which must outlive it.
inline TypeTreeWalk WalkTypeTree(const TypeTree& root, const std::vector<uint8_t>& bytes)
{
    TypeTreeWalk walk;
    for (const TypeTree& child : root.m_Children)
        type_tree_walk_detail::Walk(child, child.m_Name.c_str(), bytes, walk);
    return walk;
}

// The problems of a type tree as a description of `bytes` written from the
// object at `object`: empty when the walk ends exactly at the end of the
// bytes and every fixed-size leaf that lies in the object (array sizes
// aside) holds in the stream the very bytes the object holds at its offset.
// So a field missing from the tree, or described in another order than it
// was written, shows.
inline std::vector<std::string> TypeTreeMismatches(const TypeTree& root, const std::vector<uint8_t>& bytes, const void* object)
{
    std::vector<std::string> problems;
    const TypeTreeWalk walk = WalkTypeTree(root, bytes);
    if (!walk.error.empty())
        problems.push_back(walk.error);
    else if (walk.end != bytes.size())
        problems.push_back("the walk ends at byte " + std::to_string(walk.end) + " of " + std::to_string(bytes.size()));
    const uint8_t* memory = static_cast<const uint8_t*>(object);
    for (const WalkedField& field : walk.fields)
    {
        const TypeTree& node = *field.node;
        const bool arraySize = node.m_Father != nullptr && node.m_Father->m_IsArray != 0 && node.m_Name == "size";
        if (!node.m_Children.empty() || arraySize || node.m_ByteOffset < 0 || node.m_ByteSize <= 0)
            continue;
        if (std::memcmp(bytes.data() + field.begin, memory + node.m_ByteOffset, static_cast<size_t>(node.m_ByteSize)) != 0)
            problems.push_back("the field " + field.path + " at stream byte " + std::to_string(field.begin) +
                               " does not hold the object's value");
    }
    return problems;
}
