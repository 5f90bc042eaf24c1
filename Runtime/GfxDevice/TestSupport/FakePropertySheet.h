/*
 * Serves shader property reads from plain vectors that tests fill. Setters write into a sheet,
 * Install hands the static getters over as the property access table, and callers then pass the
 * pointer from AsSheet back to them. Each lookup tries that sheet, then the shared global one;
 * vector and array reads go on to the active device's built-in values. Pointer getters answer a
 * miss with zeros and report through outSource where the value came from. Returned pointers lead
 * into live storage, so a later setter or Install can invalidate them.
 */
#pragma once
#include <cstring>
#include <map>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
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

    // A float is kept as a whole vector padded with zeros, so 0.5 is stored as 0.5, 0, 0, 0 and a
    // reader may take 16 bytes.
    void SetFloat(FastPropertyName name, float value) { Slot(m_Floats, name) = {{value, 0, 0, 0}, true}; }
    void SetVector(FastPropertyName name, const Vector4f& value) { Slot(m_Vectors, name) = {{value.x, value.y, value.z, value.w}, true}; }
    void SetArray(FastPropertyName name, const float* values, int count)
    {
        // The floats are copied, so the caller's array may go away; count is what GetArrayValue
        // later reports.
        Slot(m_Arrays, name) = {std::vector<float>(values, values + count), true};
    }
    void SetTexture(FastPropertyName name, TextureID id, int dimension) { Slot(m_Textures, name) = {{id, dimension, 0.0F}, true}; }
    void SetBuffer(FastPropertyName name, uint64_t value) { Slot(m_Buffers, name) = {value, true}; }

    // The result is only an opaque handle that From turns back; nothing here reads it as a real
    // Teolin::PropertySheet. This object must outlive its use.
    const Teolin::PropertySheet* AsSheet() const { return reinterpret_cast<const Teolin::PropertySheet*>(this); }

    static FakePropertySheet& Global()
    {
        static FakePropertySheet s_Global;
        return s_Global;
    }

    // Installs the lookups (once per process) and empties the global sheet.
    static void Install()
    {
        // Static because the table is handed over by address and is used after Install returns.
        static const ShaderPropertyAccess kAccess = {GetFloatValue, GetVectorValue, GetArrayValue, GetBufferValue,
                                                     WriteTextureBinding, CopyVectorValues};
        SetShaderPropertyAccess(&kAccess);
        // Only the global sheet is emptied; sheets a test holds itself keep their values.
        Global() = FakePropertySheet();
    }

private:
    template<class T>
    struct Entry
    {
        T value{};
        // Tells a property set to zero from a gap left when the store grew.
        bool present = false;
    };
    // Aligned so that entries start on 16-byte boundaries.
    struct alignas(16) Vector
    {
        // The alignment pads an Entry of this type to 32 bytes, so neighbouring values are not
        // contiguous floats.
        float v[4];
    };

    template<class T>
    static Entry<T>& Slot(std::vector<Entry<T>>& store, FastPropertyName name)
    {
        // The index must not be negative. Setting index 5 in an empty store grows it to 6 entries,
        // with 0 to 4 still not present; growing may move the entries.
        const size_t index = static_cast<size_t>(name.index);
        if (store.size() <= index)
            store.resize(index + 1);
        return store[index];
    }
    template<class T>
    static const Entry<T>* Find(const std::vector<Entry<T>>& store, int32_t name)
    {
        // The sign is tested before the cast, which would turn -1 into a huge index. Gap entries
        // count as missing, so the search can go on to the next source.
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
        // The member pointer picks the store, so one search order serves each value type. A null
        // sheet goes straight to the global one. On a miss outSource is left untouched, and the
        // caller must set it.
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
        // Shared by the misses, including array misses, so a minCount of up to 1024 floats can be
        // read from it.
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
        // Built-in ids carry a tag in their high bits and the index below it. -1 has every bit
        // set, so it is excluded by name before its tag can count as a match.
        const uint32_t tag = static_cast<uint32_t>(name) & kShaderPropBuiltinTagMask;
        if (name != -1 && tag == kShaderPropBuiltinVectorTag && GetActiveGfxDevice() != nullptr)
        {
            *outSource = kPropertySourceBuiltin;
            return GetActiveGfxDevice()->GetBuiltinParamValues().GetVector(name & ~kShaderPropBuiltinTagMask).GetPtr();
        }
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        return Zeros();
    }
    static void CopyVectorValues(const Teolin::PropertySheet* sheet, const int32_t* names, int count, uint8_t* dest)
    {
        // Writes 16 bytes per name, so 3 names fill 48 bytes of dest; a missing name writes zeros,
        // keeping later values at their offsets.
        const std::vector<Entry<Vector>>* own = sheet != nullptr ? &From(sheet)->m_Vectors : nullptr;
        for (int i = 0; i < count; ++i, dest += 16)
        {
            const int32_t name = names[i];
            const Entry<Vector>* entry = own != nullptr ? Find(*own, name) : nullptr;
            if (entry != nullptr)
            {
                std::memcpy(dest, entry->value.v, 16);
                continue;
            }
            // The sheet has already missed, so null is passed to search only the global sheet and
            // the built-ins. The source is not reported.
            int source = 0;
            std::memcpy(dest, GetVectorValue(nullptr, name, &source), 16);
        }
    }
    static const float* GetArrayValue(const Teolin::PropertySheet* sheet, int32_t name, int minCount, int* outCount,
                                      int* outSource)
    {
        // A hit reports the stored length, which may be below minCount; callers must go by
        // outCount.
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
        // The count claims minCount zeros, so the caller can read as many as it asked for.
        return Zeros();
    }
    static const uint64_t* GetBufferValue(const Teolin::PropertySheet* sheet, int32_t name, int* outSource)
    {
        if (const Entry<uint64_t>* entry = Lookup<uint64_t>(sheet, name, &FakePropertySheet::m_Buffers, outSource))
            return &entry->value;
        // Static so that the returned address stays valid after the call.
        static const uint64_t s_Zero = 0;
        *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
        return &s_Zero;
    }
    static int WriteTextureBinding(const Teolin::PropertySheet* sheet, int32_t name, int dimension, uint8_t* out)
    {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        int source = kPropertySourceNotFound;
        if (const Entry<Texture>* entry = Lookup<Texture>(sheet, name, &FakePropertySheet::m_Textures, &source))
        {
            // A hit uses the dimension stored with the texture, not the requested one. The low
            // four bits are kept and 0x100 is added: dimension 2 gives 0x102.
            const Texture& texture = entry->value;
            WriteTextureBindingBytes(out, texture.id.m_ID, name, texture.mipBias,
                                     static_cast<uint16_t>((texture.dimension & 0xF) | 0x100), kIdentity);
            return source;
        }
        // A miss still writes a full binding, with texture id 0 and the requested dimension, so
        // out is filled either way.
        WriteTextureBindingBytes(out, 0, name, 0.0F, static_cast<uint16_t>((dimension & 0xF) | 0x100), kIdentity);
        return name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    }

    std::vector<Entry<Vector>> m_Floats;
    std::vector<Entry<Vector>> m_Vectors;
    std::vector<Entry<std::vector<float>>> m_Arrays;
    std::vector<Entry<Texture>> m_Textures;
    std::vector<Entry<uint64_t>> m_Buffers;
};
