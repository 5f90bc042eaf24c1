#pragma once
#include <string>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"

// The tree as "name:type" lines in pre-order, indented by depth.
inline void OutlineTypeTree(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(static_cast<size_t>(depth), ' ') + node.m_Name.c_str() + ":" + node.m_Type.c_str());
    for (const TypeTree& child : node.m_Children)
        OutlineTypeTree(child, depth + 1, lines);
}
