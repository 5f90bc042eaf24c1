#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Camera/RenderObjectList.h"
#include "Runtime/Core/Math.h"

class Material;
class Shader;
struct VisibleNode;

// One material slot drawn with a replacement shader.
struct ReplacementItem
{
    float depth = 0.0F;
    // The replacement shader's subshader for the slot (0 without a tag).
    int32_t subShaderIndex = 0;
    Material* material = nullptr;
    const VisibleNode* visibleNode = nullptr;
    Shader* replacementShader = nullptr;
    int32_t materialIndex = 0;
    // Sorting layer value in the low 16 bits, sorting order in the high 16.
    int32_t sortingKey = 0;
    uint16_t distanceSortingOrder = 0;
};

typedef std::vector<ReplacementItem> ReplacementItemList;

// Draws every material slot of the nodes with the replacement shader: with
// a tag name, each slot takes the replacement subshader whose value of the
// tag is that of its own shader (slots without a match are left out);
// without, the first subshader. No lights, lightmaps or batching.
void RenderNodesWithReplacementShader(const std::vector<VisibleNode>& nodes, Shader* shader, const char* tagName);
// The same for render objects: their slot's material fetched again from the
// renderer, their sort distance as depth.
void RenderObjectsWithReplacementShader(const RenderObjectList& objects, Shader* shader, const char* tagName);

// The items of the nodes' slots, in node and slot order.
void BuildReplacementItems(const std::vector<VisibleNode>& nodes, const Matrix4x4f& viewMatrix, Shader* shader,
                           const char* tagName, ReplacementItemList& items);
// Appends the slot's item unless its shader lacks the tag or the
// replacement shader the tag's value; a missing material is the shared
// shaderless one.
void AddReplacementItem(ReplacementItemList& items, Material* material, Shader* replacementShader, bool noTag,
                        int32_t tag, const VisibleNode& node, int materialIndex, int32_t sortingKey, float depth,
                        int distanceSortingOrder);
// Sorting layer value, then sorting order ascending; subshader ascending;
// depth descending, then distance sorting order descending.
void SortReplacementItems(ReplacementItemList& items);
// Sorts the items and draws every pass of each item's subshader.
void DrawReplacementItems(const Matrix4x4f& viewMatrix, ReplacementItemList& items);
