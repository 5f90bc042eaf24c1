#pragma once
#include <cstdint>

// How the device reads the values of a material's property sheet. The
// property sheets live with the shader runtime, above the device; it
// installs its lookups here. Until it does, every lookup finds nothing.

namespace Teolin
{
class PropertySheet;
}

// Where a looked-up value came from.
enum PropertyValueSource
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobalSheet = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3,
    kPropertySourceNotFound = 4,
};

// One bound texture as the device consumes it: texture id, property name,
// mip bias, flags (bits 0-3 dimension, 4-7 texture-coordinate generation,
// bit 8 identity matrix) and the texture matrix.
struct TextureBindingRecord
{
    uint64_t textureID;
    int32_t nameID;
    float mipBias;
    uint16_t flags;
    uint16_t padding0;
    float matrix[16];
    uint32_t padding1;
};
static_assert(sizeof(TextureBindingRecord) == 88, "texture binding record layout");

struct ShaderPropertyAccess
{
    // Every getter returns a valid address (a shared zero value when nothing
    // is found) and writes the source.
    const float* (*getFloatValue)(const Teolin::PropertySheet* sheet, int32_t name, int* outSource);
    const float* (*getVectorValue)(const Teolin::PropertySheet* sheet, int32_t name, int* outSource);
    // At least minCount floats are readable; the stored count goes to outCount.
    const float* (*getArrayValue)(const Teolin::PropertySheet* sheet, int32_t name, int minCount, int* outCount,
                                  int* outSource);
    const uint64_t* (*getBufferValue)(const Teolin::PropertySheet* sheet, int32_t name, int* outSource);
    // Zeroes and fills the binding of the texture property; returns the source.
    int (*writeTextureBinding)(const Teolin::PropertySheet* sheet, int32_t name, int dimension, TextureBindingRecord* out);
};

// Null restores the lookups that find nothing. The table must outlive its use.
void SetShaderPropertyAccess(const ShaderPropertyAccess* access);
const ShaderPropertyAccess& GetShaderPropertyAccess();
