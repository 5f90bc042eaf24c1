#pragma once
#include <cstring>
#include <map>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Shaders/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

// Stand-in for the shader runtime's property sheets until it exists: a
// material sheet, one global sheet and the active device's built-in values,
// looked up in that order. Ordinary ids index small arrays directly.
class FakePropertySheet
{
public:
    struct Texture
    {
        TextureID id;
        int dimension = kTexDim2D;
        float mipBias = 0.0F;
    };

    void SetFloat(FastPropertyName name, float value) { Slot(m_Floats, name) = {true, {value, 0, 0, 0}}; }
    void SetVector(FastPropertyName name, const Vector4f& value) { Slot(m_Vectors, name) = {true, {value.x, value.y, value.z, value.w}}; }
    void SetArray(FastPropertyName name, const float* values, int count)
    {
        Slot(m_Arrays, name) = {true, std::vector<float>(values, values + count)};
    }
    void SetTexture(FastPropertyName name, TextureID id, int dimension) { Slot(m_Textures, name) = {true, {id, dimension, 0.0F}}; }
    void SetBuffer(FastPropertyName name, uint64_t value) { Slot(m_Buffers, name) = {true, value}; }

    const Teolin::PropertySheet* AsSheet() const { return reinterpret_cast<const Teolin::PropertySheet*>(this); }

    static FakePropertySheet& Global()
    {
        static FakePropertySheet s_Global;
        return s_Global;
    }

    // Installs the lookups (once per process) and empties the global sheet.
    static void Install()
    {
        static const ShaderPropertyAccess kAccess = {GetFloatValue, GetVectorValue, GetArrayValue, GetBufferValue,
                                                     WriteTextureBinding};
        SetShaderPropertyAccess(&kAccess);
        Global() = FakePropertySheet();
    }

private:
    template<class T>
    struct Entry
    {
        bool present = false;
        T value{};
    };
    struct Vector
    {
        float v[4];
    };

    template<class T>
    static Entry<T>& Slot(std::vector<Entry<T>>& store, FastPropertyName name)
    {
        const size_t index = static_cast<size_t>(name.index);
        if (store.size() <= index)
            store.resize(index + 1);
        return store[index];
    }
    template<class T>
    static const Entry<T>* Find(const std::vector<Entry<T>>& store, int32_t name)
    {
        if (name < 0 || static_cast<size_t>(name) >= store.size() || !store[name].present)
            return nullptr;
        return &store[name];
    }
    static const FakePropertySheet* From(const Teolin::PropertySheet* sheet)
    {
        return reinterpret_cast<const FakePropertySheet*>(sheet);
    }

    template<class T, class Member>
    static const Entry<T>* Lookup(const Teolin::PropertySheet* sheet, int32_t name, Member member, int* outSource)
    {
        if (sheet != nullptr)
        {
            if (const Entry<T>* entry = Find(From(sheet)->*member, name))
            {
                *outSource = kPropertySourceSheet;
                return entry;
            }
        }
        if (const Entry<T>* entry = Find(Global().*member, name))
        {
            *outSource = kPropertySourceGlobalSheet;
            return entry;
        }
        return nullptr;
    }

    static const float* Zeros()
    {
        static const float s_Zeros[1024] = {};
        return s_Zeros;
    }

    static const float* GetFloatValue(const Teolin::PropertySheet* sheet, int32_t name, int* outSource)
    {
        if (const Entry<Vector>* entry = Lookup<Vector>(sheet, name, &FakePropertySheet::m_Floats, outSource))
            return entry->value.v;
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        return Zeros();
    }
    static const float* GetVectorValue(const Teolin::PropertySheet* sheet, int32_t name, int* outSource)
    {
        if (const Entry<Vector>* entry = Lookup<Vector>(sheet, name, &FakePropertySheet::m_Vectors, outSource))
            return entry->value.v;
        const uint32_t tag = static_cast<uint32_t>(name) & kShaderPropBuiltinTagMask;
        if (name != -1 && tag == kShaderPropBuiltinVectorTag && GetActiveGfxDevice() != nullptr)
        {
            *outSource = kPropertySourceBuiltin;
            return GetActiveGfxDevice()->GetBuiltinParamValues().GetVector(name & ~kShaderPropBuiltinTagMask).GetPtr();
        }
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        return Zeros();
    }
    static const float* GetArrayValue(const Teolin::PropertySheet* sheet, int32_t name, int minCount, int* outCount,
                                      int* outSource)
    {
        if (const Entry<std::vector<float>>* entry = Lookup<std::vector<float>>(sheet, name, &FakePropertySheet::m_Arrays, outSource))
        {
            *outCount = static_cast<int>(entry->value.size());
            return entry->value.data();
        }
        const uint32_t tag = static_cast<uint32_t>(name) & kShaderPropBuiltinTagMask;
        if (name != -1 && tag == kShaderPropBuiltinMatrixTag && GetActiveGfxDevice() != nullptr)
        {
            *outSource = kPropertySourceBuiltin;
            *outCount = 16;
            return GetActiveGfxDevice()->GetBuiltinParamValues().GetMatrix(name & ~kShaderPropBuiltinTagMask).GetPtr();
        }
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        *outCount = minCount;
        return Zeros();
    }
    static const uint64_t* GetBufferValue(const Teolin::PropertySheet* sheet, int32_t name, int* outSource)
    {
        if (const Entry<uint64_t>* entry = Lookup<uint64_t>(sheet, name, &FakePropertySheet::m_Buffers, outSource))
            return &entry->value;
        static const uint64_t s_Zero = 0;
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        return &s_Zero;
    }
    static int WriteTextureBinding(const Teolin::PropertySheet* sheet, int32_t name, int dimension, TextureBindingRecord* out)
    {
        std::memset(out, 0, sizeof(*out));
        out->nameID = name;
        const Matrix4x4f identity;
        std::memcpy(out->matrix, identity.GetPtr(), sizeof(out->matrix));
        int source = kPropertySourceNotFound;
        if (const Entry<Texture>* entry = Lookup<Texture>(sheet, name, &FakePropertySheet::m_Textures, &source))
        {
            out->textureID = entry->value.id.m_ID;
            out->mipBias = entry->value.mipBias;
            out->flags = static_cast<uint16_t>((entry->value.dimension & 0xF) | 0x100);
            return source;
        }
        out->flags = static_cast<uint16_t>((dimension & 0xF) | 0x100);
        return name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    }

    std::vector<Entry<Vector>> m_Floats;
    std::vector<Entry<Vector>> m_Vectors;
    std::vector<Entry<std::vector<float>>> m_Arrays;
    std::vector<Entry<Texture>> m_Textures;
    std::vector<Entry<uint64_t>> m_Buffers;
};
