#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include <cstring>

namespace
{
// Large enough for any array a program asks for from an absent sheet.
float s_Zeros[1024] = {};
uint64_t s_ZeroBuffer = 0;

const float* FindNoFloat(const Teolin::PropertySheet*, int32_t name, int* outSource)
{
    *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    return s_Zeros;
}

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

int WriteNoTexture(const Teolin::PropertySheet*, int32_t name, int dimension, TextureBindingRecord* out)
{
    std::memset(out, 0, sizeof(*out));
    out->nameID = name;
    out->flags = static_cast<uint16_t>((dimension & 0xF) | 0x100);
    out->matrix[0] = out->matrix[5] = out->matrix[10] = out->matrix[15] = 1.0F;
    return kPropertySourceNotFound;
}

const ShaderPropertyAccess kNoAccess = {FindNoFloat, FindNoFloat, FindNoArray, FindNoBuffer, WriteNoTexture};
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
