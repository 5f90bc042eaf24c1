/*
 * Resolves the stages of a pass into binding records for the first `units` stages and a colour for
 * each stage. Values are fetched through the function table from GetShaderPropertyAccess, and
 * TextureStageNoteSource gathers where they were found. If the table has writeStageBinding, that
 * one call writes texture and matrix; otherwise the texture is written first and a named matrix is
 * laid over it.
 */
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include <cstddef>
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

namespace
{
void TextureStageNoteSource(TextureStageSources* sources, int source, int stage, uint8_t what)
{
    // Values from the sheet and properties without a name leave no mark, so allFromSheet stays
    // true for them.
    if (sources == nullptr || source == kPropertySourceSheet || source == kPropertySourceNoName)
        return;
    sources->allFromSheet = false;
    // The vector grows just far enough for the noted stage. It can be shorter than the stage
    // count, and a stage past its end has nothing noted.
    if (sources->stages.size() <= size_t(stage))
        sources->stages.resize(size_t(stage) + 1, 0);
    sources->stages[size_t(stage)] |= what;
}
} // namespace

void WriteTextureStageValues(const uint8_t* stages, int count, int units, const Teolin::PropertySheet* props,
                             uint8_t* bindings, Vector4f* colors, TextureStageSources* sources)
{
    const ShaderPropertyAccess& access = GetShaderPropertyAccess();
    for (int stage = 0; stage < count; ++stage)
    {
        TextureStageRecord stageRecord;
        // The input is plain bytes with no promised alignment, so the record is copied out before
        // its fields are read.
        std::memcpy(&stageRecord, stages + static_cast<size_t>(stage) * sizeof(TextureStageRecord), sizeof(stageRecord));
        if (stage < units)
        {
            uint8_t* binding = bindings + static_cast<size_t>(stage) * sizeof(TextureBindingRecord);
            if (access.writeStageBinding != nullptr)
            {
                access.writeStageBinding(props, stageRecord.texture, stageRecord.matrix, binding);
                if (sources != nullptr)
                {
                    // No source is taken from the combined call, so the texture is resolved a
                    // second time into a throwaway record just to learn where it came from.
                    // Without `sources` this extra work is skipped.
                    uint8_t scratch[sizeof(TextureBindingRecord)];
                    TextureStageNoteSource(sources,
                                           access.writeTextureBinding(props, stageRecord.texture, kTexDimAny, scratch),
                                           stage, TextureStageSources::kTextureElsewhere);
                    if (stageRecord.matrix != -1)
                    {
                        int valueCount = 0, source = kPropertySourceNotFound;
                        access.getArrayValue(props, stageRecord.matrix, 16, &valueCount, &source);
                        TextureStageNoteSource(sources, source, stage, TextureStageSources::kMatrixElsewhere);
                    }
                }
            }
            else
            {
                TextureStageNoteSource(sources, access.writeTextureBinding(props, stageRecord.texture, kTexDimAny, binding),
                                       stage, TextureStageSources::kTextureElsewhere);
            }
            // A named matrix property replaces the environment's matrix.
            if (access.writeStageBinding == nullptr && stageRecord.matrix != -1)
            {
                int valueCount = 0, source = kPropertySourceNotFound;
                const float* matrix = access.getArrayValue(props, stageRecord.matrix, 16, &valueCount, &source);
                TextureStageNoteSource(sources, source, stage, TextureStageSources::kMatrixElsewhere);
                // A matrix that was not found or has fewer than 16 floats is left out, and the one
                // already in the binding record stays.
                if (source <= kPropertySourceBuiltin && valueCount >= 16)
                {
                    std::memcpy(binding + offsetof(TextureBindingRecord, matrix), matrix, 64);
                    uint16_t flags = 0;
                    std::memcpy(&flags, binding + offsetof(TextureBindingRecord, flags), 2);
                    // Bit 0x100 is cleared once the matrix is replaced; the other flag bits keep
                    // what writeTextureBinding stored.
                    flags = static_cast<uint16_t>(flags & ~0x100);
                    std::memcpy(binding + offsetof(TextureBindingRecord, flags), &flags, 2);
                }
            }
        }
        float color[4];
        if (stageRecord.colorProperty != -1)
        {
            int source = 0;
            // Copies four floats, so the property's storage must hold at least 16 bytes.
            std::memcpy(color, access.getVectorValue(props, stageRecord.colorProperty, &source), sizeof(color));
            TextureStageNoteSource(sources, source, stage, TextureStageSources::kColorElsewhere);
        }
        else
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                // Starting from the sheet code keeps a literal channel, which looks nothing up,
                // from being noted.
                int source = kPropertySourceSheet;
                const TextureStageRecord::Channel& literal = stageRecord.color[channel];
                color[channel] = literal.property != -1 ? *access.getFloatValue(props, literal.property, &source)
                                                        : literal.value;
                TextureStageNoteSource(sources, source, stage, TextureStageSources::kChannelElsewhere);
            }
        }
        colors[stage] = Vector4f(color);
    }
}
