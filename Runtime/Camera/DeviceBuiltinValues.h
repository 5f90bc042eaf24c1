#pragma once
// Built-in shader values written by name: the index of each name is looked
// up once (the names and their indices are fixed for the run).
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class BuiltinVectorSlot
{
public:
    explicit BuiltinVectorSlot(const char* name)
    {
        if (!FindBuiltinVectorParam(name, &m_Index))
            m_Index = -1;
    }
    void Set(GfxDevice& device, const Vector4f& value) const
    {
        if (m_Index >= 0)
            device.GetBuiltinParamValues().GetVector(m_Index) = value;
    }
    const Vector4f* Get(GfxDevice& device) const
    {
        return m_Index >= 0 ? &device.GetBuiltinParamValues().GetVector(m_Index) : nullptr;
    }

private:
    int m_Index = -1;
};

class BuiltinMatrixSlot
{
public:
    explicit BuiltinMatrixSlot(const char* name)
    {
        if (!FindBuiltinMatrixParam(name, &m_Index))
            m_Index = -1;
    }
    void Set(GfxDevice& device, const Matrix4x4f& value) const
    {
        if (m_Index >= 0)
            device.GetBuiltinParamValues().GetMatrix(m_Index) = value;
    }

private:
    int m_Index = -1;
};
