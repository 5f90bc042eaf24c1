/*
 * Draws renderers with a replacement shader in place of the shaders of their own materials. Both
 * Render functions turn their input into a flat list of items, one per material slot that has a
 * matching subshader, and pass it to DrawReplacementItems, which sorts it and issues the passes.
 * Items hold plain pointers to nodes, materials and the shader, so the caller's node list must
 * stay alive and unmoved until drawing ends. The item storage is shared between calls through
 * ItemArray, which also copes with nested calls.
 */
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
// The flag is needed beside the id so that no tag id has to be reserved to mean "no tag".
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

// Without a current camera the identity is used, and depth is then simply the world z of a box's
// centre.
Matrix4x4f CurrentViewMatrix()
{
    const CameraRegistry* registry = GetCameraRegistryPtr();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::Identity();
}

// Only the third row of the matrix is needed, as the result is the z of the box centre in view
// space. With no rotation and a z translation of -10, a centre at z 4 gives -6.
float ViewSpaceDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    const Vector3f center = node.transform.worldAABB.GetCenter();
    return view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
}

// The key is made unsigned before it is split, so no sign bits are shifted in, and each half then
// gets its own sign back: 0x0002FFFF is layer value -1 and order 2.
int16_t SortingLayerValue(int32_t key)
{
    return static_cast<int16_t>(static_cast<uint32_t>(key) & 0xFFFFU);
}

int16_t SortingOrder(int32_t key)
{
    return static_cast<int16_t>(static_cast<uint32_t>(key) >> 16);
}

// The subshader chosen for the last shader seen: neighbouring slots mostly
// share their shader. Lives for one call only, so no shader can go away
// under it.
struct SubShaderChoiceCache
{
    // An answer holds for one tag and one replacement shader, so a cache must not be shared
    // between calls that differ in either.
    const Shader* shader = nullptr;
    int subShader = -1;
};

// The replacement subshader for a material's slot; -1 leaves it out.
int ChooseSubShader(const Material& material, Shader& replacementShader, bool noTag, int32_t tag,
                    SubShaderChoiceCache* cache)
{
    // Index 0 is returned without a look at the replacement shader; DrawReplacementItems copes
    // with a shader that has no subshaders.
    if (noTag)
        return 0;
    const Shader* own = material.GetShader();
    // A null shader is never taken as a hit, since null is also the cache's starting state.
    if (cache != nullptr && cache->shader == own && own != nullptr)
        return cache->subShader;
    const Teolin::ParsedShader* parsed = own != nullptr ? own->GetParsedShader() : nullptr;
    // -1 stands for a shader without the tag. If the material's shader has value 7 for the tag and
    // the replacement's subshader 1 has 7 too, the result is 1.
    const int32_t value = parsed != nullptr ? parsed->GetTag(tag, false) : -1;
    const int subShader = value == -1 ? -1 : replacementShader.FindSubShaderWithTag(tag, value);
    if (cache != nullptr)
    {
        cache->shader = own;
        cache->subShader = subShader < 0 ? -1 : subShader;
    }
    return subShader < 0 ? -1 : subShader;
}

void AppendItem(ReplacementItemList& items, Material* material, Shader* replacementShader, bool noTag, int32_t tag,
                const VisibleNode& node, int materialIndex, int32_t sortingKey, float depth, int distanceSortingOrder,
                SubShaderChoiceCache* cache)
{
    if (material == nullptr)
        material = Material::GetEmptySlotMaterial();
    if (material == nullptr || replacementShader == nullptr)
        return;
    const int subShader = ChooseSubShader(*material, *replacementShader, noTag, tag, cache);
    if (subShader < 0)
        return;
    ReplacementItem item;
    item.depth = depth;
    item.subShaderIndex = subShader;
    item.material = material;
    // Keeps the address of the caller's node, so growing the node vector before the draw would
    // leave it dangling.
    item.visibleNode = &node;
    item.replacementShader = replacementShader;
    item.materialIndex = materialIndex;
    item.sortingKey = sortingKey;
    item.distanceSortingOrder = static_cast<uint16_t>(distanceSortingOrder);
    items.push_back(item);
}

// The item array of the outermost call keeps its storage between calls;
// a call made while another one draws gets an array of its own.
ReplacementItemList s_KeptItems;
// True while an ItemArray holds s_KeptItems. A nested call that cleared the shared array would
// destroy the items the outer draw loop is still walking.
bool s_KeptItemsInUse = false;

class ItemArray
{
public:
    ItemArray() : m_Kept(!s_KeptItemsInUse)
    {
        if (m_Kept)
        {
            s_KeptItemsInUse = true;
            s_KeptItems.clear();
        }
    }
    ~ItemArray()
    {
        // Clearing drops the pointers but leaves the vector's capacity for the next call. An array
        // that never took the shared storage must not release it.
        if (m_Kept)
        {
            s_KeptItems.clear();
            s_KeptItemsInUse = false;
        }
    }
    ItemArray(const ItemArray&) = delete;
    ItemArray& operator=(const ItemArray&) = delete;
    ReplacementItemList& Get() { return m_Kept ? s_KeptItems : m_Own; }

private:
    bool m_Kept;
    ReplacementItemList m_Own;
};

// Subshader comes before depth so that, within one sorting layer and order, items using the same
// passes lie together.
struct ReplacementItemLess
{
    bool operator()(const ReplacementItem& a, const ReplacementItem& b) const
    {
        const int16_t layerA = SortingLayerValue(a.sortingKey), layerB = SortingLayerValue(b.sortingKey);
        if (layerA != layerB)
            return layerA < layerB;
        const int16_t orderA = SortingOrder(a.sortingKey), orderB = SortingOrder(b.sortingKey);
        if (orderA != orderB)
            return orderA < orderB;
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        // The arguments are swapped to put the larger depth first: -2 comes before -5. NaN counts
        // as larger than any number and so goes to the front; a plain comparison with NaN would
        // break the ordering std::sort relies on.
        if (SortDistanceLess(b.depth, a.depth))
            return true;
        if (SortDistanceLess(a.depth, b.depth))
            return false;
        return a.distanceSortingOrder > b.distanceSortingOrder;
    }
};
} // namespace

void AddReplacementItem(ReplacementItemList& items, Material* material, Shader* replacementShader, bool noTag,
                        int32_t tag, const VisibleNode& node, int materialIndex, int32_t sortingKey, float depth,
                        int distanceSortingOrder)
{
    AppendItem(items, material, replacementShader, noTag, tag, node, materialIndex, sortingKey, depth,
               distanceSortingOrder, nullptr);
}

void BuildReplacementItems(const std::vector<VisibleNode>& nodes, const Matrix4x4f& viewMatrix, Shader* shader,
                           const char* tagName, ReplacementItemList& items)
{
    // Items are appended to whatever the list already holds. The tag is resolved once here, not
    // per slot.
    const TagChoice tag = ChooseTag(tagName);
    // A quarter of the node count is only a starting guess; the vector grows if more slots match.
    items.reserve(items.size() + nodes.size() / 4);
    SubShaderChoiceCache cache;
    for (const VisibleNode& node : nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        // Depth and sorting values belong to the renderer, so all its slots share them.
        const float depth = ViewSpaceDepth(viewMatrix, node);
        const int32_t sortingKey = static_cast<int32_t>(renderer->GetSortingKey());
        const int distanceOrder = renderer->GetDistanceSortingOrder();
        const int slots = renderer->GetMaterialCount();
        for (int slot = 0; slot < slots; ++slot)
            AppendItem(items, renderer->GetMaterial(slot).Get(), shader, tag.noTag, tag.tag, node, slot, sortingKey,
                       depth, distanceOrder, &cache);
    }
}

void SortReplacementItems(ReplacementItemList& items)
{
    // std::sort is not stable: items equal in every key may come out in any order.
    std::sort(items.begin(), items.end(), ReplacementItemLess());
}

void DrawReplacementItems(const Matrix4x4f& viewMatrix, ReplacementItemList& items)
{
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    SortReplacementItems(items);
    device.SetViewMatrix(viewMatrix);
    // Sorted items come in runs of one subshader: its pass count is looked up once per run.
    const Shader* countedShader = nullptr;
    int countedSubShader = -1;
    int passCount = 0;
    const Material* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    int lastSubShader = -1;
    const ChannelAssigns* lastChannels = nullptr;
    bool lastHadBlock = false;
    for (const ReplacementItem& item : items)
    {
        BaseRenderer* renderer = item.visibleNode->renderer;
        if (renderer == nullptr)
            continue;
        if (item.replacementShader != countedShader || item.subShaderIndex != countedSubShader)
        {
            const Teolin::ParsedShader* parsed = item.replacementShader->GetParsedShader();
            // An index beyond the parsed subshaders, or a shader with no parsed form, counts as
            // zero passes and the item is skipped.
            const bool valid = parsed != nullptr && item.subShaderIndex < static_cast<int>(parsed->subShaders.size());
            passCount = valid ? static_cast<int>(parsed->subShaders[static_cast<size_t>(item.subShaderIndex)]->GetPasses().size()) : 0;
            countedShader = item.replacementShader;
            countedSubShader = item.subShaderIndex;
        }
        if (passCount == 0)
            continue;
        device.SetInverseScale(1.0F);
        const RendererPropertyBlock* block = renderer->GetPropertyBlock();
        if (block != nullptr)
            ApplyDevicePropertyBlock(device, *block);
        // Declared inside the loop body so that it lives through all passes of this item and ends
        // before the next one.
        PropertyBlockMaterialScope blockValues;
        renderer->ApplyPropertyBlockToMaterial(*item.material, item.replacementShader, item.subShaderIndex, blockValues);
        // A single pass set up for the same material, shader and subshader
        // without property blocks is still in place on the device.
        const bool samePass = passCount == 1 && block == nullptr && !lastHadBlock && item.material == lastMaterial &&
                              item.replacementShader == lastShader && item.subShaderIndex == lastSubShader;
        // Remembered because a block leaves its values behind in the set-up: for the same material
        // drawn plain, with a block, then plain twice, only the fourth draw reuses the pass of the
        // one before.
        lastHadBlock = block != nullptr;
        lastMaterial = item.material;
        lastShader = item.replacementShader;
        lastSubShader = item.subShaderIndex;
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels =
                samePass ? lastChannels : item.material->SetPassWithShader(pass, item.replacementShader, item.subShaderIndex);
            lastChannels = channels;
            // A reused pass whose set-up gave no channels is skipped here again, as lastChannels
            // is then null too.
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
    // One matrix serves both the depths and the device, so sorting and drawing agree.
    const Matrix4x4f view = CurrentViewMatrix();
    ItemArray items;
    BuildReplacementItems(nodes, view, shader, tagName, items.Get());
    DrawReplacementItems(view, items.Get());
}

void RenderObjectsWithReplacementShader(const RenderObjectList& objects, Shader* shader, const char* tagName)
{
    if (shader == nullptr)
        return;
    const TagChoice tag = ChooseTag(tagName);
    const Matrix4x4f view = CurrentViewMatrix();
    ItemArray array;
    ReplacementItemList& items = array.Get();
    items.reserve(objects.size() / 4);
    SubShaderChoiceCache cache;
    for (const RenderObject& object : objects)
    {
        BaseRenderer* renderer = object.visibleNode != nullptr ? object.visibleNode->renderer : nullptr;
        if (renderer == nullptr)
            continue;
        // The material index is the slot in the renderer, so a material changed since the object
        // list was built is picked up here.
        AppendItem(items, renderer->GetMaterial(object.materialIndex).Get(), shader, tag.noTag, tag.tag,
                   *object.visibleNode, object.materialIndex, static_cast<int32_t>(renderer->GetSortingKey()),
                   object.sortDistance, renderer->GetDistanceSortingOrder(), &cache);
    }
    DrawReplacementItems(view, items);
}
