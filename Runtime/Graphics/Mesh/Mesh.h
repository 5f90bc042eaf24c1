#pragma once
// The engine's triangle-mesh asset: vertex data, 16-bit indices divided into
// sub-meshes, local bounds, and the skin and blend shapes that deform it.
// Editing refuses bad input with a logged error and leaves the mesh as it
// was; the device buffer is refreshed lazily by the next draw that asks.
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/MeshCollisionCache.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/ObjectUserList.h"

class VBO;

enum MeshTopology
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// Primitives drawn by `indexCount` indices of the topology; 0 for an unknown one.
uint32_t GetPrimitiveCount(uint32_t indexCount, int topology);

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

// Flags of Mesh::SetIndices.
enum SetIndicesFlags
{
    kSetIndices16Bit = 1,
    kSetIndicesMarkCollisionDirty = 4,
    kSetIndicesOnlyResize = 8,
    kSetIndicesWholeMeshRange = 0x10,
    kSetIndicesNoBounds = 0x20,
};

// Usage-flag bits: which collision shapes the mesh is wanted as.
enum MeshUsageFlags
{
    kMeshUsageConvexCollision = 2,
    kMeshUsageTriangleCollision = 4,
};

class Mesh : public NamedObject
{
    ORVEL_OBJECT_CLASS(Mesh, NamedObject, 43)
    ORVEL_OBJECT_TRANSFERS()
public:
    // The most vertices a 16-bit index reaches.
    enum { kMaxVertexCount = 65535 };
    // The transfer option under which a compressed mesh keeps its raw data in the file.
    static constexpr uint32_t kKeepRawMeshDataOption = 0x4000;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool ReleaseResourcesBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override;
    bool QueryAssetTrait() const override { return true; }

    // Vertex channels. Each does nothing on a stream-compressed mesh.
    void SetVertices(const Vector3f* vertices, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetUv(int set, const Vector2f* uv, size_t count);
    void SetColors(const ColorRGBA* colors, size_t count);
    void RecalculateNormals();
    void GetVertices(Vector3f* out) const;
    void CopyUvChannel(int set, Vector2f* out) const;

    // Indices and sub-meshes.
    void SetSubMeshCount(size_t count, bool notify = true);
    bool SetTriangles(const uint32_t* indices, size_t count, int subMesh);
    bool SetIndices(const void* indices, size_t count, int subMesh, int topology, int flags);
    void GetTriangles(std::vector<uint32_t>& out) const;
    void GetSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const;
    bool GetTriangle(uint32_t triangle, uint32_t out[3]) const;
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SubMeshes[index]; }
    uint32_t GetTotalIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }
    const uint16_t* GetSubMeshIndexPointer(size_t subMesh) const;
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetPrimitiveCount() const;
    void RecalculateSubMeshVertexRange(size_t subMesh);

    // Bounds.
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(size_t subMesh);

    // Other editing.
    void Clear(bool keepVertexLayout);
    void MarkDynamic() { m_Dynamic = true; }
    bool IsDynamic() const { return m_Dynamic; }
    uint32_t ResizeVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& layout, const VertexFormatSet& formats);
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channelMask);
    void FillDefaultChannels(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    uint32_t GetPresentChannels() const { return m_VertexData.GetChannelMask(); }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForWriting() { return m_VertexData; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint8_t GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(uint8_t compression) { m_StreamCompression = compression; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshID() const { return m_MeshID; }
    void SetInternalMesh(bool internal) { m_InternalMesh = internal; }
    bool GetColorByteOrder() const { return m_ColorByteOrder; }

    // Layout choice: split streams for skinned or blend-shaped meshes, the
    // compressed format sets only where the device allows them.
    const VertexStreamLayout& ChooseStreamLayout() const;
    const VertexFormatSet& ChooseChannelFormats() const;

    // Change tracking and the users told of it.
    void MarkChannelsChanged(uint32_t channelMask, bool indicesChanged);
    void SendMessageToUsers(const MessageIdentifier& message);
    void AddMessageUser(ListNode<Object>& link);
    ObjectUserList& GetObjectUsers() { return m_ObjectUsers; }
    void SwizzleColorsIfNeeded();
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // Skin, bind poses and blend shapes.
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* poses, size_t count);
    // Quality 1, 2 or 4: the one-bone indices, the two-bone or the full
    // weights (as an address of the respective record array); null otherwise
    // and without skin.
    const void* GetBoneWeights(int quality);
    int GetMaxBoneIndex();
    // The smallest bone index (0 without skin); cached with the largest.
    int GetMinBoneIndex();
    const std::vector<MinMaxBox>& GetCachedBoneBounds();
    const std::vector<BoneInfluence>& GetSkin() const { return m_Skin; }
    const std::vector<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    std::vector<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    // Replaces the blend shapes; the stream layout follows at the next resize.
    void SetBlendShapeData(const BlendShapeData& shapes);
    int FindBlendShapeChannel(const char* name) const { return m_Shapes.FindChannelByName(name); }
    // A channel without frames (for code that only binds names).
    int AddBlendShapeChannel(const char* name);
    int GetBlendShapeChannelCount() const { return static_cast<int>(m_Shapes.channels.size()); }

    // Device side.
    void SetRenderFence(uint32_t fence);
    void WaitForPendingUpload();
    VBO* GetSharedVBO(uint32_t channelMask);
    void UploadToVBO(uint32_t channelMask);
    bool UploadToExternalVBO(uint32_t channelMask, VBO& vbo);
    void BuildVertexBufferData(VertexBufferData& out, uint32_t channelMask);
    void BuildIndexBufferData(IndexBufferData& out) const;
    void EnsureColorChannel(uint32_t channelMask);
    void UploadAfterLoad();
    VBO* GetExistingVBO() const { return m_VBO; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }

    // The physics engine's collision meshes made from this mesh.
    MeshCollisionCache& GetCollisionCache() { return m_CollisionCache; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend struct CompressedMesh;

    void ClearSkinCaches();
    void NotifyBoundsChanged();
    // True, with a logged error, when the vertex block was dropped after upload.
    bool RefuseWithoutVertexBlock() const;
    bool ReadIsConsistent(const char*& problem) const;
    void MakeEmpty();

    VertexData m_VertexData;
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_MeshID = 0;
    int32_t m_MeshUsageFlags = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    std::vector<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    std::vector<MinMaxBox> m_CachedBonesAABB;
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_CachedSkin2;
    std::vector<int32_t> m_CachedSkin1;
    int32_t m_MaxBoneIndex = -1;
    int32_t m_MinBoneIndex = 0; // valid while m_MaxBoneIndex is not -1
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MeshCollisionCache m_CollisionCache;
    ListHead<Object> m_MessageUsers;
    ObjectUserList m_ObjectUsers;
    uint32_t m_RenderFence = 0;
    bool m_RenderFencePending = false;
    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_Dynamic = false;
    bool m_InternalMesh = false;
    bool m_ColorByteOrder = false;
};
