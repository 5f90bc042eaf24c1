/*
 * Resets a device's block of built-in values and records where a program expects the built-in
 * matrices and the scale vector. The setters return false for a name that is not built in and
 * leave the indices as they were.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

void BuiltinShaderParams::Reset()
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
    for (Matrix4x4f& m : m_Matrices)
        m.MakeZero();
    // Lights without a position still point somewhere sensible.
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0F;
    for (BuiltinTexEnv& t : m_TexEnvs)
        t.Reset();
    m_Scale = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
}

bool BuiltinParamIndices::SetStateMatrix(const char* name, int gpuIndex, int rows, int cols, int cbID)
{
    int index = -1;
    if (!FindBuiltinStateMatrix(name, &index))
        return false;
    MatrixParamData& data = mat[index];
    data.gpuIndex = gpuIndex;
    data.rows = static_cast<uint16_t>(rows);
    data.cols = static_cast<uint16_t>(cols);
    data.cbID = cbID;
    return true;
}

bool BuiltinParamIndices::SetScale(const char* name, int gpuIndex, int dim, int cbID)
{
    // The index is not asked for, as there is a single scale slot to fill.
    if (!FindBuiltinScaleParam(name, nullptr))
        return false;
    vec.gpuIndex = gpuIndex;
    vec.dim = static_cast<uint16_t>(dim);
    vec.cbID = cbID;
    return true;
}
