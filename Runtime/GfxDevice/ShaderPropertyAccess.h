#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes one binding record at any byte address (values buffers pack their
// values without alignment), field by field.
inline void WriteTextureBindingBytes(uint8_t* out, uint64_t textureID, int32_t nameID, float mipBias, uint16_t flags,
                                     const float matrix[16])
{
    const uint32_t zero = 0;
    std::memcpy(out + offsetof(TextureBindingRecord, textureID), &textureID, 8);
    std::memcpy(out + offsetof(TextureBindingRecord, nameID), &nameID, 4);
    std::memcpy(out + offsetof(TextureBindingRecord, mipBias), &mipBias, 4);
    std::memcpy(out + offsetof(TextureBindingRecord, flags), &flags, 2);
    std::memcpy(out + offsetof(TextureBindingRecord, padding0), &zero, 2);
    std::memcpy(out + offsetof(TextureBindingRecord, matrix), matrix, 64);
    std::memcpy(out + offsetof(TextureBindingRecord, padding1), &zero, 4);
}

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
    // Writes the 88-byte binding of the texture property at out (any
    // alignment; WriteTextureBindingBytes); returns the source.
    int (*writeTextureBinding)(const Teolin::PropertySheet* sheet, int32_t name, int dimension, uint8_t* out);
    // Optional (may be null): the vector values of count names written back to
    // back (16 bytes each), as getVectorValue would give them; one call for a
    // run of vectors where the sources are not needed.
    void (*copyVectorValues)(const Teolin::PropertySheet* sheet, const int32_t* names, int count, uint8_t* dest);
    // Optional (may be null): the 88-byte binding of a fixed-function texture
    // stage, its texture property looked up in any dimension; a matrix
    // property other than -1 replaces the environment's matrix.
    void (*writeStageBinding)(const Teolin::PropertySheet* sheet, int32_t texture, int32_t matrix, uint8_t* out);
};

// Null restores the lookups that find nothing. The table must outlive its use.
void SetShaderPropertyAccess(const ShaderPropertyAccess* access);
const ShaderPropertyAccess& GetShaderPropertyAccess();
