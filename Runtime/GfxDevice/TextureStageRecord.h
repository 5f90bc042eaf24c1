#pragma once
#include <cstdint>
#include <vector>

// One fixed-function texture stage of a shader pass as the device reads it
// (56 bytes; the pass hands an array of them to CreateTextureCombiners).
// A property id of -1 names no property.
struct TextureStageRecord
{
    struct Channel
    {
        float value;      // the literal, used when property is -1
        int32_t property; // a float property that gives the channel
    };

    int32_t texture = -1;
    int32_t matrix = -1;
    uint32_t colorCombiner = 0x01010000u; // replace by the texture
    uint32_t alphaCombiner = 0x01050004u; // replace by the texture's alpha
    Channel color[4] = {{0.0F, -1}, {0.0F, -1}, {0.0F, -1}, {0.0F, -1}};
    int32_t colorProperty = -1; // a vector property that gives all four channels
    uint8_t flags = 0;
};
static_assert(sizeof(TextureStageRecord) == 56, "texture stage records are 56 bytes");

namespace Teolin
{
class PropertySheet;
}
struct Vector4f;

// The values the stages of a pass bind, from the property sheet: the first
// `units` stages' 88-byte texture binding records and every stage's constant
// colour (its colour property, else its four channels). When sources is
// given, it is told which values did not come from the sheet itself (the
// global sheet, built-in values and missing properties).
struct TextureStageSources
{
    enum
    {
        kTextureElsewhere = 1, // the stage's texture
        kMatrixElsewhere = 2,  // its matrix property
        kColorElsewhere = 4,   // its colour property
        kChannelElsewhere = 8, // a channel property of its colour
    };
    bool allFromSheet = true;
    // Per stage, which of its values did not come from the sheet.
    std::vector<uint8_t> stages;
};
void WriteTextureStageValues(const uint8_t* stages, int count, int units, const Teolin::PropertySheet* props,
                             uint8_t* bindings, Vector4f* colors, TextureStageSources* sources = nullptr);
