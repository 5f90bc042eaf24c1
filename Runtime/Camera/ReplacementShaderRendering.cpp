#include "Runtime/Camera/ReplacementShaderRendering.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
struct TagChoice
{
    bool noTag = true;
    int32_t tag = 0;
};

TagChoice ChooseTag(const char* tagName)
{
    TagChoice choice;
    if (tagName != nullptr && tagName[0] != '\0')
    {
        choice.noTag = false;
        choice.tag = GetShaderTagID(tagName);
    }
    return choice;
}

Matrix4x4f CurrentViewMatrix()
{
    const CameraRegistry* registry = GetCameraRegistryPtr();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::Identity();
}

float ViewSpaceDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    const Vector3f center = node.transform.worldAABB.GetCenter();
    return view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
}

int16_t SortingLayerValue(int32_t key)
{
    return static_cast<int16_t>(static_cast<uint32_t>(key) & 0xFFFFU);
}

int16_t SortingOrder(int32_t key)
{
    return static_cast<int16_t>(static_cast<uint32_t>(key) >> 16);
}

bool ReplacementItemLess(const ReplacementItem& a, const ReplacementItem& b)
{
    const int16_t layerA = SortingLayerValue(a.sortingKey), layerB = SortingLayerValue(b.sortingKey);
    if (layerA != layerB)
        return layerA < layerB;
    const int16_t orderA = SortingOrder(a.sortingKey), orderB = SortingOrder(b.sortingKey);
    if (orderA != orderB)
        return orderA < orderB;
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    if (a.depth != b.depth)
        return a.depth > b.depth;
    return a.distanceSortingOrder > b.distanceSortingOrder;
}
} // namespace

void AddReplacementItem(ReplacementItemList& items, Material* material, Shader* replacementShader, bool noTag,
                        int32_t tag, const VisibleNode& node, int materialIndex, int32_t sortingKey, float depth,
                        int distanceSortingOrder)
{
    if (material == nullptr)
        material = Material::GetEmptySlotMaterial();
    if (material == nullptr || replacementShader == nullptr)
        return;
    int subShader = 0;
    if (!noTag)
    {
        const Shader* own = material->GetShader();
        const Teolin::ParsedShader* parsed = own != nullptr ? own->GetParsedShader() : nullptr;
        const int32_t value = parsed != nullptr ? parsed->GetTag(tag, false) : -1;
        if (value == -1)
            return;
        subShader = replacementShader->FindSubShaderWithTag(tag, value);
        if (subShader < 0)
            return;
    }
    ReplacementItem item;
    item.depth = depth;
    item.subShaderIndex = subShader;
    item.material = material;
    item.visibleNode = &node;
    item.replacementShader = replacementShader;
    item.materialIndex = materialIndex;
    item.sortingKey = sortingKey;
    item.distanceSortingOrder = static_cast<uint16_t>(distanceSortingOrder);
    items.push_back(item);
}

void BuildReplacementItems(const std::vector<VisibleNode>& nodes, const Matrix4x4f& viewMatrix, Shader* shader,
                           const char* tagName, ReplacementItemList& items)
{
    const TagChoice tag = ChooseTag(tagName);
    items.reserve(items.size() + nodes.size() / 4);
    for (const VisibleNode& node : nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const float depth = ViewSpaceDepth(viewMatrix, node);
        const int32_t sortingKey = static_cast<int32_t>(renderer->GetSortingKey());
        const int distanceOrder = renderer->GetDistanceSortingOrder();
        const int slots = renderer->GetMaterialCount();
        for (int slot = 0; slot < slots; ++slot)
            AddReplacementItem(items, renderer->GetMaterial(slot).Get(), shader, tag.noTag, tag.tag, node, slot,
                               sortingKey, depth, distanceOrder);
    }
}

void SortReplacementItems(ReplacementItemList& items)
{
    std::sort(items.begin(), items.end(), &ReplacementItemLess);
}

void DrawReplacementItems(const Matrix4x4f& viewMatrix, ReplacementItemList& items)
{
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    SortReplacementItems(items);
    device.SetViewMatrix(viewMatrix);
    for (const ReplacementItem& item : items)
    {
        BaseRenderer* renderer = item.visibleNode->renderer;
        const Teolin::ParsedShader* parsed = item.replacementShader->GetParsedShader();
        if (renderer == nullptr || parsed == nullptr || item.subShaderIndex >= static_cast<int>(parsed->subShaders.size()))
            continue;
        device.SetInverseScale(1.0F);
        if (const RendererPropertyBlock* block = renderer->GetPropertyBlock())
            device.SetMaterialProperties(ToDevicePropertyBlock(*block));
        const int passCount = static_cast<int>(parsed->subShaders[static_cast<size_t>(item.subShaderIndex)]->GetPasses().size());
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels =
                item.material->SetPassWithShader(pass, item.replacementShader, item.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetDeviceWorldMatrix(device, item.visibleNode->transform.worldMatrix, item.visibleNode->transform.transformType);
            renderer->Render(renderer->GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}

void RenderNodesWithReplacementShader(const std::vector<VisibleNode>& nodes, Shader* shader, const char* tagName)
{
    if (shader == nullptr)
        return;
    const Matrix4x4f view = CurrentViewMatrix();
    ReplacementItemList items;
    BuildReplacementItems(nodes, view, shader, tagName, items);
    DrawReplacementItems(view, items);
}

void RenderObjectsWithReplacementShader(const RenderObjectList& objects, Shader* shader, const char* tagName)
{
    if (shader == nullptr)
        return;
    const TagChoice tag = ChooseTag(tagName);
    const Matrix4x4f view = CurrentViewMatrix();
    ReplacementItemList items;
    items.reserve(objects.size() / 4);
    for (const RenderObject& object : objects)
    {
        BaseRenderer* renderer = object.visibleNode != nullptr ? object.visibleNode->renderer : nullptr;
        if (renderer == nullptr)
            continue;
        AddReplacementItem(items, renderer->GetMaterial(object.materialIndex).Get(), shader, tag.noTag, tag.tag,
                           *object.visibleNode, object.materialIndex, static_cast<int32_t>(renderer->GetSortingKey()),
                           object.sortDistance, renderer->GetDistanceSortingOrder());
    }
    DrawReplacementItems(view, items);
}
