#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/PropertyIdIndex.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Core/Threads.h"

class Material;
class Texture;

namespace Teolin
{
// Shader property values keyed by id: floats, vectors, float arrays,
// texture environments and 64-bit values. Materials, parsed shaders (their
// defaults) and the process-wide global sheet each own one.
class PropertySheet : public ThreadSharedObject
{
public:
    struct ArrayEntry
    {
        uint32_t offset;
        int32_t count;
    };
    // A texture property's environment with the addresses of its "_ST"
    // and "_TexelSize" vectors (in this sheet or the device's built-ins).
    struct TexEnvRecord
    {
        std::unique_ptr<TexEnv> texEnv;
        float* scaleOffset = nullptr;
        float* texelSize = nullptr;
    };

    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, Vector4f> VectorMap;
    typedef std::map<int32_t, ArrayEntry> ArrayMap;
    typedef std::map<int32_t, TexEnvRecord> TexEnvMap;
    typedef std::map<int32_t, uint64_t> BufferMap;

    PropertySheet() : m_Version(NextVersion()) {}
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;

    // Setters.
    float* GetOrCreateFloat(FastPropertyName name);
    void SetFloat(FastPropertyName name, float value) { *GetOrCreateFloat(name) = value; }
    void SetVector(FastPropertyName name, const Vector4f& value)
    {
        m_Vectors[name.index] = value;
        MarkChanged();
    }
    void SetVectorXYZW(FastPropertyName name, float x, float y, float z, float w) { SetVector(name, Vector4f(x, y, z, w)); }
    void SetVectorComponent(FastPropertyName name, int index, float value);
    void SetArray(FastPropertyName name, int count, const float* values);
    void SetBuffer(FastPropertyName name, uint64_t value)
    {
        m_Buffers[name.index] = value;
        MarkChanged();
    }
    void MarkColor(FastPropertyName name)
    {
        m_ColorMarks.insert(name.index);
        MarkChanged();
    }
    TexEnv* SetTexture(FastPropertyName name, Texture* texture);
    TexEnv* SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX,
                                      float offsetY);
    void SetRawTexture2D(FastPropertyName name, TextureID id, int width, int height, float texelWidth, float texelHeight,
                         float uvScaleX, float uvScaleY);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);
    TexEnvRecord& GetOrCreateTexEnv(FastPropertyName name);
    // A declared texture property: its environment with the "_ST" and
    // "_TexelSize" vectors linked.
    TexEnvRecord& DeclareTexture(FastPropertyName name);
    // Removal of one kind of value, so lookups fall through to the global
    // sheet again. An array in the last slot gives its floats back.
    void RemoveFloat(FastPropertyName name)
    {
        if (m_Floats.erase(name.index) != 0)
            m_FloatIndex.Rebuild(m_Floats);
        MarkChanged();
    }
    // The "_ST" or "_TexelSize" vector of a texture in this sheet stays: its
    // environment writes through the vector's address.
    void RemoveVector(FastPropertyName name);
    void RemoveArray(FastPropertyName name);

    // Plain getters: the stored value or a shared zero.
    const float& GetFloat(FastPropertyName name) const;
    const Vector4f& GetVector(FastPropertyName name) const;
    const float* GetArray(FastPropertyName name, int* outCount) const;
    const uint64_t& GetBuffer(FastPropertyName name) const;
    TexEnv* FindTexEnv(FastPropertyName name) const;
    const TexEnvRecord* FindTexEnvRecord(FastPropertyName name) const;
    bool IsColor(FastPropertyName name) const { return m_ColorMarks.count(name.index) != 0; }
    bool HasProperty(FastPropertyName name) const;
    size_t ComputeMemorySize() const;

    const FloatMap& GetFloats() const { return m_Floats; }
    const VectorMap& GetVectors() const { return m_Vectors; }
    const ArrayMap& GetArrays() const { return m_Arrays; }
    const TexEnvMap& GetTexEnvs() const { return m_TexEnvs; }
    const BufferMap& GetBuffers() const { return m_Buffers; }
    size_t GetFloatBufferSize() const { return m_FloatBuffer.size(); }

    // Changes with every change of the sheet's values, and differs between
    // any two sheets: a value resolved from the sheet holds while the
    // version it was resolved at is the sheet's version. (A texture
    // environment the sheet hands out keeps its own state, and the "_ST" and
    // "_TexelSize" vectors it links are also written by its texture.)
    uint64_t GetVersion() const { return m_Version; }

    Material* GetOwnerMaterial() const { return m_Owner; }
    void SetOwnerMaterial(Material* owner) { m_Owner = owner; }

    // Drawing lookups: the material's sheet (may be null), then the global
    // sheet, with tagged ids answered by the active device's built-ins.
    // outSource gets a PropertyValueSource.
    static const float* GetFloatValue(const PropertySheet* sheet, FastPropertyName name, int* outSource);
    static const float* GetVectorValue(const PropertySheet* sheet, FastPropertyName name, int* outSource);
    static const float* GetArrayValue(const PropertySheet* sheet, FastPropertyName name, int requestedCount,
                                      int* outCount, int* outSource);
    static const uint64_t* GetBufferValue(const PropertySheet* sheet, FastPropertyName name, int* outSource);
    static const TexEnv* GetTexEnvValue(const PropertySheet* sheet, FastPropertyName name, int wantedDimension,
                                        int* outSource);
    static void GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int* outDimension, int* outTexGen);

    // Process-wide objects: the global sheet and one default environment per
    // dimension; also installs the device's lookups.
    static void InitGlobals();
    static void ReleaseGlobals();
    static PropertySheet* GetGlobal();
    static TexEnv* GetDefaultTexEnv(int dimension);
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

private:
    ~PropertySheet() override;
    static uint64_t NextVersion() { return s_Versions.fetch_add(1, std::memory_order_relaxed) + 1; }
    void MarkChanged() { m_Version = NextVersion(); }
    void LinkTexEnvVectors(FastPropertyName name, TexEnvRecord& record);
    void RefreshScaleOffset(const TexEnvRecord& record);

    FloatMap m_Floats;
    // Addresses of m_Floats' values, for the drawing lookups.
    PropertyIdIndex<float> m_FloatIndex;
    VectorMap m_Vectors;
    ArrayMap m_Arrays;
    std::vector<float> m_FloatBuffer;
    TexEnvMap m_TexEnvs;
    std::set<int32_t> m_ColorMarks;
    BufferMap m_Buffers;
    Material* m_Owner = nullptr;
    uint64_t m_Version;
    // One count for all sheets, so that a sheet made where another was
    // freed never takes up that one's versions.
    static std::atomic<uint64_t> s_Versions;
};
} // namespace Teolin
