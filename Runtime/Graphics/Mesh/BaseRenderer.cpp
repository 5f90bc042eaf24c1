#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hashes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

BaseRenderer::BaseRenderer(uint8_t rendererType) : m_RendererType(rendererType)
{
}

BaseRenderer::~BaseRenderer() = default;

void BaseRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    info.worldMatrix = ComputeWorldMatrix();
    float scale = 1.0F;
    info.transformType = static_cast<int32_t>(ClassifyMatrixScale(info.worldMatrix, scale, 1e-5F));
    info.invScale = scale != 0.0F ? 1.0F / scale : 1.0F;
    info.worldAABB = TransformAABBByMatrix(info.localAABB, info.worldMatrix);
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void BaseRenderer::GetWorldBounds(AABB& out)
{
    if (IsTransformOrBoundsDirty())
        RefreshTransformAndBounds();
    out = m_TransformInfo.worldAABB;
}

uint32_t BaseRenderer::HashPropertyBlock(const RendererPropertyBlock* block)
{
    if (block == nullptr)
        return 0;
    const DynamicArray<RendererPropertyBlock::Word>& values = block->GetValues();
    return ComputeMurmurHash2(values.Data(), values.size() * sizeof(RendererPropertyBlock::Word), 0x9747b28cU);
}

DevicePropertyBlock ToDevicePropertyBlock(const RendererPropertyBlock& block)
{
    DevicePropertyBlock out;
    const DynamicArray<RendererPropertyBlock::Entry>& entries = block.GetEntries();
    const DynamicArray<RendererPropertyBlock::Word>& values = block.GetValues();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RendererPropertyBlock::Entry& entry = entries[i];
        const size_t count = static_cast<size_t>(entry.rows) * entry.columns;
        if (entry.valueOffset < 0 || static_cast<size_t>(entry.valueOffset) + (entry.textureDimension != 0 ? 1 : count) > values.size())
            continue;
        const RendererPropertyBlock::Word* source = values.Data() + entry.valueOffset;
        MaterialPropertyEntry device;
        device.nameIndex = entry.name;
        device.valueOffset = static_cast<int32_t>(out.values.size());
        if (entry.textureDimension != 0)
        {
            device.isTexture = entry.textureDimension;
            float word;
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
        out.entries.push_back(device);
    }
    return out;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        index = kNoLightmapIndex;
    }
    m_LightmapIndex = static_cast<uint8_t>(index);
}
