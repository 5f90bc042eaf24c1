#pragma once
// The occlusion kit: precomputed visibility data for a scene, loaded from a
// block of bytes, and the queries the engine's culling runs over it.
//
// A block is a header of little-endian 32-bit words (format word, checksum,
// total size, object, gate and cluster counts) followed by the objects (a
// user id, a box and the cluster the object lies in), the gates (a user id,
// a box and the two clusters it joins) and the clusters (boxes). Visibility
// floods from the camera's cluster through the open gates; every box test is
// conservative: what the data cannot rule out counts as visible.
//
// The kit keeps no global state. Objects constructed in caller buffers are
// plain data and need no destruction.
#include <cstddef>
#include <cstdint>

namespace OcclusionKit
{
const uint32_t kFormatMagic = 0xD600U;
const uint32_t kFormatVersion = 1U;
const uint32_t kFormatWord = (kFormatMagic << 16) | kFormatVersion;
// A format word that marks a block as invalid.
const uint32_t kInvalidBlockWord = 0xBAADC0DEU;
const size_t kHeaderWords = 6;
const size_t kHeaderBytes = kHeaderWords * 4;
const size_t kObjectWords = 8; // user id, min xyz, max xyz, cluster
const size_t kGateWords = 9;   // user id, cluster a, cluster b, min xyz, max xyz
const size_t kClusterWords = 6;
// Limits that keep every query inside its caller-owned buffer.
const int32_t kMaxClusters = 2048;
const int32_t kMaxGates = 65536;
const int32_t kMaxObjects = 1 << 22;

// Sizes of the caller-owned blocks.
const size_t kQueryBufferSize = 102400;
const size_t kOcclusionBufferSize = 67584;
const size_t kShadowCullerBlockSize = 40975;

enum Status : int
{
    kStatusOk = 0,
    kStatusBadFormat = 1,    // another magic or version, or marked invalid
    kStatusBadSize = 2,      // counts and size disagree with the bytes held
    kStatusBadChecksum = 3,
    kStatusBadContent = 4,   // a cluster reference or box out of range
    kStatusOutsideClusters = 5, // query: the camera lies in no cluster
    kStatusMisaligned = 6,
};

struct Data;
struct Query;
struct OcclusionBuffer;
struct ShadowCuller;

// A list of indices over storage its owner provides.
struct IndexList
{
    int32_t* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};
inline void ConstructIndexList(IndexList& list, int32_t* storage, int32_t size, int32_t capacity)
{
    list.data = storage;
    list.size = size;
    list.capacity = capacity;
}
inline int32_t GetIndexListSize(const IndexList& list) { return list.size; }
inline void SetIndexListSize(IndexList& list, int32_t size) { list.size = size < 0 ? 0 : (size > list.capacity ? list.capacity : size); }
inline int32_t* GetIndexListData(const IndexList& list) { return list.data; }

// The viewer of a query: its world-to-clip matrix (column major, as the
// engine's matrices) and position; planes derived from the matrix, and up to
// four extra clip planes (normal xyz, distance; a point p is inside when
// n . p + d >= 0).
struct Camera
{
    static const int kMaxUserPlanes = 4;
    float worldToClip[16] = {};
    float position[3] = {};
    int32_t projection = 0;
    float planes[6][4] = {};
    int32_t planeCount = 0;
    float userPlanes[kMaxUserPlanes][4] = {};
    int32_t userPlaneCount = 0;
};
void InitCamera(Camera& camera);
void SetCameraTransform(Camera& camera, const float worldToClip[16], const float position[3], int projection, bool derivePlanes);
// Planes beyond the four the record holds are ignored.
void SetCameraUserClipPlanes(Camera& camera, const float* planes, int count);

// The result of a portal-visibility query: the visible static objects, the
// visible clusters and the occlusion buffer that tests other boxes.
struct Visibility
{
    IndexList* objects = nullptr;
    IndexList* clusters = nullptr;
    OcclusionBuffer* buffer = nullptr;
};

// FNV-1a over the bytes after the checksum and size words: what the
// header's checksum word holds.
uint32_t ComputeBlockChecksum(const uint8_t* bytes, size_t byteCount);

// Loading. The copy is the kit's own, 16-byte aligned; null when the bytes
// cannot hold a header. Status 0 means usable.
Data* LoadFromMemory(const void* bytes, size_t byteCount);
int GetStatus(const Data* data);
// The size the block's header states; 0 for a block marked invalid.
uint32_t GetDataSize(const Data* data);
// The bytes the kit holds (the whole block as loaded).
const uint8_t* GetDataBytes(const Data* data, size_t* byteCount);
void Release(Data* data);

// Contents of a usable block (0 / -1 for anything else).
int32_t GetObjectCount(const Data* data);
int32_t GetGateCount(const Data* data);
int32_t GetClusterCount(const Data* data);
int32_t GetObjectUserId(const Data* data, int32_t object);
int32_t GetGateUserId(const Data* data, int32_t gate);
// Bytes of a gate-state bit vector: (gate count + 31) / 32 * 4.
int32_t GetGateStateSize(const Data* data);

// Gate states: one bit per gate (1 = open) over a caller buffer.
void InitGateState(uint8_t* bits, size_t byteCount);
void SetGateOpen(uint8_t* bits, size_t byteCount, int32_t gate, bool open);
bool IsGateOpen(const uint8_t* bits, size_t byteCount, int32_t gate);

// The query object, placed in a caller buffer of kQueryBufferSize bytes
// (null when the buffer is too small or the data unusable).
Query* ConstructQuery(void* buffer, size_t byteCount, const Data* data);
// Without gate states every gate counts as open.
void SetQueryGateState(Query* query, const uint8_t* bits, size_t byteCount);
void SetQueryExtraData(Query* query, const void* extra);
const void* GetQueryExtraData(const Query* query);

// The occlusion buffer, placed in a caller block of kOcclusionBufferSize bytes.
OcclusionBuffer* ConstructOcclusionBuffer(void* block, size_t byteCount);
// Nonzero when the box may be visible.
int IsBoxVisible(const OcclusionBuffer* buffer, const float boxMin[3], const float boxMax[3], int flags);

// Floods from the camera's cluster through open gates: the visible static
// objects (cluster visible and inside the camera's planes) go to the
// visibility's object list in data order, the visible clusters to its
// cluster list, and the occlusion buffer learns the visible region.
// Status 0, or kStatusOutsideClusters when the camera lies in no cluster.
int QueryPortalVisibility(Query* query, int flags, Visibility& visibility, const Camera& camera, int reserved0,
                          int reserved1, int reserved2, float reserved3, float reserved4);

// Keeps, in place and in order, the lights of `lights` (indices into
// `spheres`, four floats each: centre, radius) that reach a visible cluster.
void QueryLightVisibility(Query* query, IndexList& lights, int flags, const float* spheres, int32_t sphereCount,
                          const IndexList& visibleClusters);

// Shadow casters of a directional light, for what a camera's visibility
// shows. The culler is placed at a 16-byte aligned address with at least
// kShadowCullerBlockSize - 15 bytes behind it. Dynamic boxes are six floats
// each (min xyz, max xyz); `visibleDynamic` lists those the camera sees.
ShadowCuller* ConstructShadowCuller(void* block, size_t byteCount, const Data* data, const Visibility& cameraVisibility,
                                    const float lightDirection[3], const float* dynamicBoxes, int32_t dynamicCount,
                                    const IndexList& visibleDynamic);
// Static objects (data order) that can throw a shadow into the visible region.
void QueryStaticShadowCasters(Query* query, const ShadowCuller* culler, IndexList& out, int reserved0, int reserved1);
// Dynamic boxes that can throw a shadow into the visible region, and every
// visible one.
void QueryDynamicShadowCasters(Query* query, const ShadowCuller* culler, IndexList& out, const float* dynamicBoxes,
                               int32_t dynamicCount);
} // namespace OcclusionKit
