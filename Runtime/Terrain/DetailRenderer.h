#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Camera;
class Material;
class Mesh;
class PoolAllocator;
class TerrainData;

// The block pool every detail renderer's record maps take their nodes from:
// 64-byte blocks in chunks of 0x8000 bytes, made on first use and destroyed
// at shutdown. Main thread only, as the renderers are.
namespace DetailNodePool
{
constexpr int kBlockSize = 64;
constexpr int kChunkSize = 0x8000;
// Null before the first node is asked for (and after shutdown).
const PoolAllocator* Find();
void* Allocate();
void Deallocate(void* block);
// Nodes handed out and not yet given back, over every renderer.
size_t LiveBlocks();
} // namespace DetailNodePool

// A map's allocator over the shared node pool. Anything that is not one
// node of at most a block (no map asks for that) goes to the general heap.
template<class T>
class DetailNodeAllocator
{
public:
    using value_type = T;
    DetailNodeAllocator() = default;
    template<class U>
    DetailNodeAllocator(const DetailNodeAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) <= size_t(DetailNodePool::kBlockSize) && alignof(T) <= 16)
        {
            if (void* block = DetailNodePool::Allocate())
                return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* p, size_t count)
    {
        if (count == 1 && sizeof(T) <= size_t(DetailNodePool::kBlockSize) && alignof(T) <= 16)
            DetailNodePool::Deallocate(p);
        else
            ::operator delete(p);
    }
    template<class U>
    bool operator==(const DetailNodeAllocator<U>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const DetailNodeAllocator<U>&) const
    {
        return false;
    }
};

// One cached patch mesh of one render mode: built once from the detail
// database, empty when the patch has nothing of the mode.
struct DetailPatchRecord
{
    Mesh* mesh = nullptr;
    bool visible = false;
    bool empty = false;
    bool built = false;
    int32_t lastUsed = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// A terrain's grass and detail meshes for one camera: the patch meshes near
// the camera, cached per patch and render mode, handed to the camera as mesh
// intermediate renderers with the wind and camera values of the detail
// shaders. A renderer whose terrain data has gone draws nothing.
class DetailRenderer
{
public:
    static constexpr int kModeCount = 3;
    using RecordMap = std::map<uint32_t, DetailPatchRecord, std::less<uint32_t>,
                               DetailNodeAllocator<std::pair<const uint32_t, DetailPatchRecord>>>;

    DetailRenderer(PPtr<TerrainData> terrainData, int lightmapIndex, const Vector3f& position);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera& camera, int layer, bool collectDetailPatches, float detailObjectDistance, float detailObjectDensity);
    DetailPatchRecord& GetPatchRecord(int x, int y, int mode, float density);
    // Drops every cached mesh (density or heightmap changes).
    void ForgetAllPatches();
    // Drops the cached meshes of the patches marked dirty.
    void ForgetDirtyPatches();
    // Deletes the materials and the meshes; the records stay, not built.
    void Cleanup();

    void SetLightmapIndex(int index) { m_LightmapIndex = uint8_t(index); }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    const RecordMap& GetRecords(int mode) const { return m_Patches[mode]; }
    int32_t GetFrame() const { return m_Frame; }
    float GetWindClock() const { return m_WindClock; }
    // The last render's camera up and right vectors (zero when they degenerate).
    const Vector3f& GetCameraUp() const { return m_CameraUp; }
    const Vector3f& GetCameraRight() const { return m_CameraRight; }
    // How often the terrain instance asked to forget all or the dirty patches.
    int GetForgetAllCount() const { return m_ForgetAllCount; }
    int GetForgetDirtyCount() const { return m_ForgetDirtyCount; }
    // The last render's patch range, inclusive: x from, x to, y from, y to.
    const int* GetLastRange() const { return m_LastRange; }

private:
    void EraseRecord(RecordMap& map, RecordMap::iterator node);

    Material* m_Materials[kModeCount] = {nullptr, nullptr, nullptr};
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    uint8_t m_LightmapIndex;
    RecordMap m_Patches[kModeCount];
    Vector3f m_Position;
    int32_t m_Frame = 0;
    float m_WindClock = 0.0F;
    Vector3f m_CameraUp;
    Vector3f m_CameraRight;
    int m_LastRange[4] = {0, -1, 0, -1};
    int m_ForgetAllCount = 0;
    int m_ForgetDirtyCount = 0;
};
