#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Indices of the built-in vectors and matrices the device itself writes.
enum
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecProjectionParams = 36,
    kShaderMatView = 0,
    kShaderMatProj = 1,
};

// A built-in texture of the parameter block: the texture bound to one of
// the engine's default texture names.
struct BuiltinTexEnv
{
    TextureID texture;
    int32_t dimension = kTexDimAny;
    float uvScale[2] = {1.0F, 1.0F};
    float mipBias = 0.0F;
    Matrix4x4f matrix;
    bool identityMatrix = true;

    void Reset() { *this = BuiltinTexEnv(); }
};

// The engine-provided values that programs read by name, one block per device.
class BuiltinShaderParams
{
public:
    BuiltinShaderParams() { Reset(); }
    // Zeroes every value; the eight light positions get x = 1; textures reset.
    void Reset();

    Vector4f& GetVector(int index) { return m_Vectors[index]; }
    const Vector4f& GetVector(int index) const { return m_Vectors[index]; }
    Matrix4x4f& GetMatrix(int index) { return m_Matrices[index]; }
    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    BuiltinTexEnv& GetTexEnv(int index) { return m_TexEnvs[index]; }
    const BuiltinTexEnv& GetTexEnv(int index) const { return m_TexEnvs[index]; }
    Vector4f& GetScale() { return m_Scale; }
    const Vector4f& GetScale() const { return m_Scale; }

private:
    Vector4f m_Vectors[kBuiltinVectorCount];
    Matrix4x4f m_Matrices[kBuiltinMatrixCount];
    BuiltinTexEnv m_TexEnvs[kBuiltinTextureCount];
    Vector4f m_Scale;
};

// Where one program expects the matrices the device computes per draw, and
// the scale vector. GPU index and constant buffer -1: not used.
struct BuiltinParamIndices
{
    struct MatrixParamData
    {
        int32_t gpuIndex = -1;
        uint16_t rows = 0;
        uint16_t cols = 0;
        int32_t cbID = -1;
    };
    struct VectorParamData
    {
        int32_t gpuIndex = -1;
        uint16_t dim = 0;
        int32_t cbID = -1;
    };

    MatrixParamData mat[kBuiltinStateMatrixCount];
    VectorParamData vec;

    bool SetStateMatrix(const char* name, int gpuIndex, int rows, int cols, int cbID);
    bool SetScale(const char* name, int gpuIndex, int dim, int cbID);
};
