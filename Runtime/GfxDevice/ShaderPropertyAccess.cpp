/*
 * Gives the device one table of property lookups through a single shared pointer. The pointer
 * starts at a built-in table whose entries ignore the sheet and answer zeros, with a source that
 * tells a missing name (-1) from a property not found. Installing another table swaps the pointer.
 */
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include <cstring>

namespace
{
// Large enough for any array a program asks for from an absent sheet.
const float s_Zeros[1024] = {};
uint64_t s_ZeroBuffer = 0;

const float* FindNoFloat(const Teolin::PropertySheet*, int32_t name, int* outSource)
{
    *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    return s_Zeros;
}

// The count is clamped to the length of s_Zeros: -3 gives 0, 16 gives 16, 2000 gives 1024.
const float* FindNoArray(const Teolin::PropertySheet*, int32_t name, int minCount, int* outCount, int* outSource)
{
    *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    *outCount = minCount < 0 ? 0 : (minCount > 1024 ? 1024 : minCount);
    return s_Zeros;
}

const uint64_t* FindNoBuffer(const Teolin::PropertySheet*, int32_t name, int* outSource)
{
    *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    return &s_ZeroBuffer;
}

int WriteNoTexture(const Teolin::PropertySheet*, int32_t name, int dimension, uint8_t* out)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Dimension 2 gives flags 0x102: the dimension in bits 0-3 plus the identity matrix bit.
    WriteTextureBindingBytes(out, 0, name, 0.0F, static_cast<uint16_t>((dimension & 0xF) | 0x100), kIdentity);
    return name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
}

// FindNoFloat serves vectors too, as four zeros follow its address. Both optional entries are
// null, the last by omission.
const ShaderPropertyAccess kNoAccess = {FindNoFloat, FindNoFloat, FindNoArray, FindNoBuffer, WriteNoTexture, nullptr};
const ShaderPropertyAccess* s_Access = &kNoAccess;
} // namespace

void SetShaderPropertyAccess(const ShaderPropertyAccess* access)
{
    s_Access = access != nullptr ? access : &kNoAccess;
}

const ShaderPropertyAccess& GetShaderPropertyAccess()
{
    return *s_Access;
}
