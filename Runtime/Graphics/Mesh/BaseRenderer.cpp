/*
 * Keeps a renderer's cached placement current and passes its property block on for drawing.
 * GetWorldBounds refreshes only when a dirty mark is set, and a thread-local list, marked by the
 * destructor, tells it whether the renderer survived. Block values leave by two paths:
 * ApplyPropertyBlockToMaterial writes them into a material's sheet and records the old ones in a
 * scope, whose Restore must run before the material draws for others, while ToDevicePropertyBlock
 * repacks them for the device.
 */
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// The renderers whose refresh runs on this thread, innermost first. A
// renderer destroyed inside its own refresh marks its entry, so the caller
// learns of it without reading the freed renderer or looking anything up.
struct RefreshWatch
{
    const BaseRenderer* renderer;
    RefreshWatch* outer;
    bool destroyed;
};
thread_local RefreshWatch* t_RefreshWatch = nullptr;
} // namespace

BaseRenderer::BaseRenderer(uint8_t rendererType) : m_RendererType(rendererType)
{
}

BaseRenderer::~BaseRenderer()
{
    for (RefreshWatch* watch = t_RefreshWatch; watch != nullptr; watch = watch->outer)
    {
        if (watch->renderer == this)
            watch->destroyed = true;
    }
}

bool BaseRenderer::RefreshTransformAndBoundsSurviving()
{
    RefreshWatch watch{this, t_RefreshWatch, false};
    t_RefreshWatch = &watch;
    // The renderer may be freed when this returns, so the lines after it use only the local watch
    // and the thread's list head, no member.
    RefreshTransformAndBounds();
    t_RefreshWatch = watch.outer;
    return !watch.destroyed;
}

void BaseRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    info.worldMatrix = ComputeWorldMatrix();
    float scale = 1.0F;
    info.transformType = static_cast<int32_t>(ClassifyMatrixScale(info.worldMatrix, scale, 1e-5F));
    // A scale of 2 gives 0.5; a scale of 0 falls back to 1 instead of dividing by zero.
    info.invScale = scale != 0.0F ? 1.0F / scale : 1.0F;
    info.worldAABB = TransformAABBByMatrix(info.localAABB, info.worldMatrix);
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

bool BaseRenderer::GetWorldBounds(AABB& out)
{
    // Clean renderers skip the refresh. After a false result m_TransformInfo is gone with the
    // renderer, hence the return before it is read.
    if (IsTransformOrBoundsDirty() && !RefreshTransformAndBoundsSurviving())
        return false;
    out = m_TransformInfo.worldAABB;
    return true;
}

uint32_t BaseRenderer::HashPropertyBlock(const RendererPropertyBlock* block)
{
    if (block == nullptr)
        return 0;
    const DynamicArray<RendererPropertyBlock::Word>& values = block->GetValues();
    // Only the raw value words are hashed; the names and shapes in the entries do not enter.
    return ComputeMurmurHash2(values.Data(), values.size() * sizeof(RendererPropertyBlock::Word), 0x9747b28cU);
}

namespace
{
bool SubShaderReads(const Teolin::SubShader& subShader, int32_t name)
{
    for (const Teolin::ShaderPass* pass : subShader.GetPasses())
    {
        if (pass != nullptr && pass->usage.ids.count(name) != 0)
            return true;
    }
    return false;
}
} // namespace

void BaseRenderer::ApplyPropertyBlockToMaterial(Material& material, Shader* shader, int subShaderIndex,
                                                PropertyBlockMaterialScope& scope) const
{
    // Runs before the early returns, so an earlier draw's values are put back even when this
    // renderer has no block. It must also precede new records, because the scope holds one
    // material for all its changes.
    scope.Restore();
    if (m_PropertyBlock == nullptr || shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    const Teolin::ParsedShader& parsed = *shader->GetParsedShader();
    if (subShaderIndex < 0 || subShaderIndex >= static_cast<int>(parsed.subShaders.size()) ||
        parsed.subShaders[subShaderIndex] == nullptr)
        return;
    const Teolin::SubShader& subShader = *parsed.subShaders[subShaderIndex];
    Teolin::PropertySheet* sheet = material.GetPropertySheet();
    if (sheet == nullptr)
        return;
    const DynamicArray<RendererPropertyBlock::Entry>& entries = m_PropertyBlock->GetEntries();
    const DynamicArray<RendererPropertyBlock::Word>& words = m_PropertyBlock->GetValues();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RendererPropertyBlock::Entry& entry = entries[i];
        PropertyBlockMaterialScope::Change change;
        change.name = entry.name;
        if (entry.textureDimension != 0)
            continue;
        if (entry.rows == 1 && entry.columns == 4)
            change.kind = PropertyBlockMaterialScope::kVector;
        else if (entry.rows == 1 && entry.columns == 1)
            change.kind = PropertyBlockMaterialScope::kFloat;
        else if (entry.rows == 4 && entry.columns == 4)
            change.kind = PropertyBlockMaterialScope::kMatrix;
        else
            continue;
        const size_t count = static_cast<size_t>(entry.rows) * entry.columns;
        // The sign is tested before the cast, which would turn a negative offset into a huge
        // number. A 4 x 4 entry at offset 8 needs at least 24 words.
        if (entry.valueOffset < 0 || static_cast<size_t>(entry.valueOffset) + count > words.size())
            continue;
        if (!SubShaderReads(subShader, entry.name))
            continue;
        float values[16];
        std::memcpy(values, words.Data() + entry.valueOffset, count * sizeof(float));

        FastPropertyName name;
        name.index = entry.name;
        change.count = 0;
        // Colours in a block are already in the project's colour space, so
        // they reach the sheet as they are, like the device's block values.
        switch (change.kind)
        {
        case PropertyBlockMaterialScope::kVector:
        {
            // Presence and old value are taken before SetVector, after which the name would count
            // as present and the old value would be lost.
            change.hadValue = sheet->GetVectors().count(entry.name) != 0;
            const Vector4f& old = sheet->GetVector(name);
            for (int k = 0; k < 4; ++k)
                change.values[k] = old[k];
            sheet->SetVector(name, Vector4f(values[0], values[1], values[2], values[3]));
            break;
        }
        case PropertyBlockMaterialScope::kFloat:
            change.hadValue = sheet->GetFloats().count(entry.name) != 0;
            change.values[0] = sheet->GetFloat(name);
            sheet->SetFloat(name, values[0]);
            break;
        case PropertyBlockMaterialScope::kMatrix:
        {
            int oldCount = 0;
            const float* old = sheet->GetArray(name, &oldCount);
            // A longer array is not one matrix: the block's entry does not fit it.
            if (oldCount > 16)
                continue;
            change.hadValue = old != nullptr;
            // The old array may be shorter than 16, so its own length is kept for the restore. The
            // continue above leaves the whole entry: nothing is set or recorded for it.
            change.count = oldCount;
            if (old != nullptr)
                std::memcpy(change.values, old, static_cast<size_t>(change.count) * sizeof(float));
            sheet->SetArray(name, 16, values);
            break;
        }
        }
        scope.m_Changes.push_back(change);
        material.OnPropertyChanged(name);
    }
    if (scope.m_Changes.empty())
        return;
    // Restore uses this plain pointer again, so the material has to outlive the scope's pending
    // changes.
    scope.m_Material = &material;
    // Passes recorded with the block's values must not play for others.
    material.MarkPassCachesStale();
}

void PropertyBlockMaterialScope::Restore()
{
    if (m_Changes.empty())
        return;
    Material* material = m_Material;
    // Restoring does not ask for a sheet to be built: without one there is nothing to put back and
    // the records are dropped.
    Teolin::PropertySheet* sheet = material != nullptr ? material->GetPropertySheetIfBuilt() : nullptr;
    // Goes backwards so that a name changed twice ends at its first value: a float 1 overwritten
    // with 2, then 3, is recorded as 1, then 2, and restored to 2, then 1.
    for (size_t i = m_Changes.size(); i-- > 0;)
    {
        const Change& change = m_Changes[i];
        if (sheet == nullptr)
            break;
        FastPropertyName name;
        name.index = change.name;
        switch (change.kind)
        {
        case kVector:
            if (change.hadValue)
                sheet->SetVector(name, Vector4f(change.values[0], change.values[1], change.values[2], change.values[3]));
            else
                sheet->RemoveVector(name);
            break;
        case kFloat:
            if (change.hadValue)
                sheet->SetFloat(name, change.values[0]);
            else
                sheet->RemoveFloat(name);
            break;
        case kMatrix:
            if (change.hadValue)
                sheet->SetArray(name, change.count, change.values);
            else
                sheet->RemoveArray(name);
            break;
        }
        material->OnPropertyChanged(name);
    }
    if (material != nullptr)
        material->MarkPassCachesStale();
    // Clearing the list makes a second Restore, such as the one in the destructor, do nothing.
    m_Changes.clear();
    m_Material = nullptr;
}

DevicePropertyBlock ToDevicePropertyBlock(const RendererPropertyBlock& block)
{
    DevicePropertyBlock out;
    ToDevicePropertyBlock(block, out);
    return out;
}

void ApplyDevicePropertyBlock(GfxDevice& device, const RendererPropertyBlock& block)
{
    DevicePropertyBlock& scratch = device.GetPropertyBlockScratch();
    ToDevicePropertyBlock(block, scratch);
    device.SetMaterialProperties(scratch);
}

void ToDevicePropertyBlock(const RendererPropertyBlock& block, DevicePropertyBlock& out)
{
    out.entries.clear();
    out.values.clear();
    const DynamicArray<RendererPropertyBlock::Entry>& entries = block.GetEntries();
    const DynamicArray<RendererPropertyBlock::Word>& values = block.GetValues();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RendererPropertyBlock::Entry& entry = entries[i];
        const size_t count = static_cast<size_t>(entry.rows) * entry.columns;
        // A texture entry takes one word whatever its rows and columns say; other entries need
        // rows x columns words.
        if (entry.valueOffset < 0 || static_cast<size_t>(entry.valueOffset) + (entry.textureDimension != 0 ? 1 : count) > values.size())
            continue;
        const RendererPropertyBlock::Word* source = values.Data() + entry.valueOffset;
        MaterialPropertyEntry device;
        device.nameIndex = entry.name;
        // Offsets are counted anew in the output, because a float widens to four slots: a float
        // followed by a vector starts them at 0 and 4, even if the block has them at 0 and 1.
        device.valueOffset = static_cast<int32_t>(out.values.size());
        if (entry.textureDimension != 0)
        {
            device.isTexture = entry.textureDimension;
            float word;
            // The word's bits travel in a float slot unchanged; a numeric conversion would alter
            // them.
            std::memcpy(&word, source, sizeof(word));
            out.values.push_back(word);
        }
        else if (entry.rows == 4 && entry.columns == 4)
        {
            device.kind = 4;
            for (size_t k = 0; k < 16; ++k)
            {
                float value;
                std::memcpy(&value, source + k, sizeof(value));
                out.values.push_back(value);
            }
        }
        else if (entry.rows == 1 && entry.columns <= 4)
        {
            // One-row shapes up to four columns fill four slots: a float 5 becomes 5, 0, 0, 0 with
            // columns 1. Shapes of 2 or 3 columns pass here, though ApplyPropertyBlockToMaterial
            // skips them.
            device.kind = 1;
            device.columns = entry.columns;
            for (size_t k = 0; k < 4; ++k)
            {
                float value = 0.0F;
                if (k < entry.columns)
                    std::memcpy(&value, source + k, sizeof(value));
                out.values.push_back(value);
            }
        }
        else
            continue;
        // Other shapes have left this turn before any value was appended, so entries and values
        // stay in step.
        out.entries.push_back(device);
    }
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        index = kNoLightmapIndex;
    }
    // The cast keeps the low 8 bits: -1 becomes 255, no lightmap, and -2 becomes 254, which is not
    // lightmapped either.
    m_LightmapIndex = static_cast<uint8_t>(index);
}
