#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

class Material;
class Shader;
class CameraCullOutput;
struct VisibleNode;

// Queues up to this value draw in the opaque list, the others later in the
// transparent list.
enum : int
{
    kLastOpaqueQueue = 2500,
    kTransparentQueueEnd = 5000,
};

// One (renderer, material slot) to draw this camera render.
struct RenderObject
{
    Material* material = nullptr;
    int16_t queue = 0;
    uint16_t subsetIndex = 0;
    // -1: the shader picks; else a subshader of the replacement shader.
    int16_t subShaderIndex = -1;
    uint16_t materialIndex = 0;
    uint16_t lightmapIndex = 255;
    uint16_t distanceSortingOrder = 0;
    int32_t staticBatchId = 0;
    float sortDistance = 0.0F;
    float viewDepth = 0.0F;
    const VisibleNode* visibleNode = nullptr;
    Shader* shader = nullptr;
    // Sorting layer value in the low 16 bits, sorting order in the high 16.
    int32_t sortingKey = 0;

    int16_t SortingLayerValue() const { return static_cast<int16_t>(static_cast<uint32_t>(sortingKey) & 0xFFFFU); }
    int16_t SortingOrder() const { return static_cast<int16_t>(static_cast<uint32_t>(sortingKey) >> 16); }
};

typedef std::vector<RenderObject> RenderObjectList;

// a < b for sort distances and depths, with NaN (a renderer whose bounds went
// bad) after every number, so the draw sorts keep a strict weak order.
inline bool SortDistanceLess(float a, float b)
{
    if (a != a)
        return false;
    return b != b || a < b;
}

// What classifying a camera's visible renderers needs of the camera.
struct RenderObjectView
{
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    bool orthographic = false;
};

// Splits the visible renderers of a cull into the opaque list (queue up to
// 2500) and the transparent list, one object per material slot, in cull
// order. Both lists are emptied first and keep their storage.
void BuildRenderObjectLists(const RenderObjectView& view, const CameraCullOutput& output, RenderObjectList& opaque,
                            RenderObjectList& transparent);
