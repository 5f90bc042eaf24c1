/*
 * Answers what a camera may see in a block of objects, gates and clusters, and which lights and
 * shadow casters matter to that view. LoadFromMemory copies and checks the block;
 * QueryPortalVisibility then floods from the camera's cluster through open gates and writes lists
 * and a buffer of visible clusters. IsBoxVisible reads that buffer, while the light and shadow
 * queries take the cluster list, so the portal query has to come first. Queries, buffers and
 * cullers are built in memory the caller supplies. Where the data cannot decide, the tests lean
 * towards visible.
 */
#include "OcclusionKit.h"
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace OcclusionKit
{
struct Box
{
    float min[3];
    float max[3];
};

// A box as centre and half extents, for plane tests.
struct CenteredBox
{
    float center[3];
    float extent[3];
};

// Belongs to LoadFromMemory's caller until Release. objects, gates and clusters point into bytes.
// After loading, the counts can be non-zero only if status is kStatusOk, so a refused block reads
// as empty.
struct Data
{
    uint8_t* bytes = nullptr; // 16-byte aligned copy of the block
    size_t byteCount = 0;
    int status = kStatusOk;
    int32_t objectCount = 0;
    int32_t gateCount = 0;
    int32_t clusterCount = 0;
    const uint8_t* objects = nullptr;
    const uint8_t* gates = nullptr;
    const uint8_t* clusters = nullptr;
    // Decoded once the block is checked: what the queries read per object
    // and cluster.
    std::vector<CenteredBox> objectBoxes;
    // The object's cluster, or -1 for an object that belongs to none.
    std::vector<int32_t> objectClusters;
    std::vector<Box> clusterBoxes;
};

// Lives in the caller's buffer. visited and queue are scratch space for one flood;
// QueryPortalVisibility clears the part of visited it uses, so nothing carries over between
// queries.
struct Query
{
    const Data* data;
    const uint8_t* gateBits;
    size_t gateBytes;
    const void* extra;
    uint8_t visited[kMaxClusters];
    int32_t queue[kMaxClusters];
};
static_assert(sizeof(Query) <= kQueryBufferSize, "the query must fit its buffer");

// Every cluster's box with its visibility from the last query, so that a
// box test reads one small array.
struct OcclusionBuffer
{
    const Data* data;
    int32_t count;
    int32_t everything; // no query yet: every box may be visible
    Box boxes[kMaxClusters];
    uint8_t visible[kMaxClusters];
};
static_assert(sizeof(OcclusionBuffer) <= kOcclusionBufferSize, "the occlusion buffer must fit its block");

// Borrows the camera's cluster list and the visible dynamic indices instead of copying them: both
// arrays must stay alive and unchanged until the last caster query.
struct ShadowCuller
{
    const Data* data;
    const int32_t* visibleClusters;
    int32_t visibleClusterCount;
    const int32_t* visibleDynamic;
    int32_t visibleDynamicCount;
    // Unit length, or all zero when anyDirection is set.
    float towardLight[3];
    // How far a box is stretched away from the light: the diagonal of the extent measured in
    // ConstructShadowCuller.
    float sweep;
    // The light's direction was no direction (zero, NaN or endless): every
    // shadow may fall anywhere.
    bool anyDirection;
};
// AlignUp can skip up to 15 bytes at the start of the block, so they count in the size.
static_assert(sizeof(ShadowCuller) + 15 <= kShadowCullerBlockSize, "the shadow culler must fit its block");

namespace
{
const size_t kAlignment = 16;

// Assembles the word from its bytes, lowest first, so the result depends neither on the host's
// byte order nor on alignment: 78 56 34 12 gives 0x12345678. The casts come before the shifts
// because a byte promoted to int could overflow into the sign bit.
uint32_t ReadWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}
int32_t ReadInt(const uint8_t* at)
{
    const uint32_t word = ReadWord(at);
    int32_t value;
    std::memcpy(&value, &word, 4);
    return value;
}
// Copies the bits rather than converting the number: the word 0x3F800000 becomes 1.0.
float ReadFloat(const uint8_t* at)
{
    const uint32_t word = ReadWord(at);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}
// Six floats in 24 bytes: the three minimums, then the three maximums.
Box ReadBox(const uint8_t* at)
{
    Box box;
    for (int i = 0; i < 3; ++i)
    {
        box.min[i] = ReadFloat(at + 4 * i);
        box.max[i] = ReadFloat(at + 12 + 4 * i);
    }
    return box;
}
// A box that is flat on an axis passes; NaN, infinite or inverted bounds do not. Validate insists
// on this for stored boxes, and the queries use it to spot caller boxes they cannot judge.
bool IsSoundBox(const Box& box)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || box.min[i] > box.max[i])
            return false;
    }
    return true;
}
// Boxes that only touch count as overlapping, which errs on the side of visible.
bool Overlaps(const Box& a, const Box& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
            return false;
    }
    return true;
}
bool Contains(const Box& box, const float point[3])
{
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < box.min[i] || point[i] > box.max[i])
            return false;
    }
    return true;
}

// An object record holds its user id at byte 0, its box at 4 and its cluster at 28. These
// accessors do no range check: the index must already be known to lie below the count.
const uint8_t* ObjectAt(const Data& data, int32_t i) { return data.objects + static_cast<size_t>(i) * kObjectWords * 4; }
// A gate record holds its user id at byte 0, the two clusters it joins at 4 and 8, and a box at
// 12.
const uint8_t* GateAt(const Data& data, int32_t i) { return data.gates + static_cast<size_t>(i) * kGateWords * 4; }
Box ReadObjectBox(const Data& data, int32_t i) { return ReadBox(ObjectAt(data, i) + 4); }
int32_t ReadObjectCluster(const Data& data, int32_t i) { return ReadInt(ObjectAt(data, i) + 28); }
Box ReadClusterBox(const Data& data, int32_t i) { return ReadBox(data.clusters + static_cast<size_t>(i) * kClusterWords * 4); }
// Rebuilt from centre and extents, so the bounds can differ from the stored ones by rounding.
Box ObjectBox(const Data& data, int32_t i)
{
    const CenteredBox& box = data.objectBoxes[static_cast<size_t>(i)];
    Box result;
    for (int k = 0; k < 3; ++k)
    {
        result.min[k] = box.center[k] - box.extent[k];
        result.max[k] = box.center[k] + box.extent[k];
    }
    return result;
}
const Box& ClusterBox(const Data& data, int32_t i) { return data.clusterBoxes[static_cast<size_t>(i)]; }

// -1 stands for no cluster and is allowed, so readers must test for it before indexing.
bool ValidCluster(const Data& data, int32_t cluster) { return cluster >= -1 && cluster < data.clusterCount; }

// Checks every count, offset and reference before anything reads the block.
int Validate(Data& data)
{
    // The order of the checks matters. The format word comes first because LoadFromMemory
    // guarantees just 12 bytes; the counts are read only once kHeaderBytes are known to be there.
    const uint8_t* bytes = data.bytes;
    const uint32_t format = ReadWord(bytes);
    if (format == kInvalidBlockWord || (format >> 16) != kFormatMagic || (format & 0xFFFFU) != kFormatVersion)
        return kStatusBadFormat;
    if ((reinterpret_cast<uintptr_t>(bytes) & (kAlignment - 1)) != 0)
        return kStatusMisaligned;
    if (data.byteCount < kHeaderBytes || ReadWord(bytes + 8) != data.byteCount)
        return kStatusBadSize;
    const int32_t objects = ReadInt(bytes + 12), gates = ReadInt(bytes + 16), clusters = ReadInt(bytes + 20);
    if (objects < 0 || objects > kMaxObjects || gates < 0 || gates > kMaxGates || clusters < 0 || clusters > kMaxClusters)
        return kStatusBadSize;
    // Bounded counts and 64-bit sums keep this from wrapping. An exact match puts every record
    // inside the block, which the pointers and loops below rely on.
    const uint64_t expected = kHeaderBytes + 4ULL * (static_cast<uint64_t>(objects) * kObjectWords +
                                                     static_cast<uint64_t>(gates) * kGateWords +
                                                     static_cast<uint64_t>(clusters) * kClusterWords);
    if (expected != data.byteCount)
        return kStatusBadSize;
    if (ReadWord(bytes + 4) != ComputeBlockChecksum(bytes, data.byteCount))
        return kStatusBadChecksum;
    // Set before the content checks because the record readers need them; if a later check fails,
    // LoadFromMemory resets them.
    data.objectCount = objects;
    data.gateCount = gates;
    data.clusterCount = clusters;
    data.objects = bytes + kHeaderBytes;
    data.gates = data.objects + static_cast<size_t>(objects) * kObjectWords * 4;
    data.clusters = data.gates + static_cast<size_t>(gates) * kGateWords * 4;
    for (int32_t i = 0; i < clusters; ++i)
    {
        if (!IsSoundBox(ReadClusterBox(data, i)))
            return kStatusBadContent;
    }
    for (int32_t i = 0; i < objects; ++i)
    {
        if (!IsSoundBox(ReadObjectBox(data, i)) || !ValidCluster(data, ReadObjectCluster(data, i)))
            return kStatusBadContent;
    }
    for (int32_t i = 0; i < gates; ++i)
    {
        const uint8_t* gate = GateAt(data, i);
        if (!ValidCluster(data, ReadInt(gate + 4)) || !ValidCluster(data, ReadInt(gate + 8)) || !IsSoundBox(ReadBox(gate + 12)))
            return kStatusBadContent;
    }
    // Filled only after every record has passed, so a refused block leaves these arrays empty.
    data.clusterBoxes.resize(static_cast<size_t>(clusters));
    for (int32_t i = 0; i < clusters; ++i)
        data.clusterBoxes[static_cast<size_t>(i)] = ReadClusterBox(data, i);
    data.objectBoxes.resize(static_cast<size_t>(objects));
    data.objectClusters.resize(static_cast<size_t>(objects));
    for (int32_t i = 0; i < objects; ++i)
    {
        const Box box = ReadObjectBox(data, i);
        CenteredBox& centered = data.objectBoxes[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
        {
            // Halved before they are added: boxes near the float range would
            // otherwise turn into endless centres or extents.
            centered.center[k] = 0.5F * box.min[k] + 0.5F * box.max[k];
            centered.extent[k] = 0.5F * box.max[k] - 0.5F * box.min[k];
        }
        data.objectClusters[static_cast<size_t>(i)] = ReadObjectCluster(data, i);
    }
    return kStatusOk;
}

bool Usable(const Data* data) { return data != nullptr && data->status == kStatusOk; }

// The planes with their normals' absolute values, for box tests.
struct PlaneSet
{
    // Room for six frustum planes plus the user's; Add stops when it is full.
    static const int kMax = 6 + Camera::kMaxUserPlanes;
    float n[kMax][3];
    float a[kMax][3];
    float d[kMax];
    int count = 0;

    void Add(const float (*planes)[4], int planeCount)
    {
        for (int p = 0; p < planeCount && count < kMax; ++p, ++count)
        {
            for (int k = 0; k < 3; ++k)
            {
                n[count][k] = planes[p][k];
                a[count][k] = std::fabs(planes[p][k]);
            }
            d[count] = planes[p][3];
        }
    }
    // Drops a box only if it lies wholly behind one plane. radius is the box's furthest reach
    // along the normal: with normal (1,0,0) and d 0, centre x -3 and extent 2 give -3 + 2 = -1,
    // dropped, while extent 3 gives 0, kept. A NaN sum compares false and keeps the box. A box
    // outside near a frustum corner can still pass.
    bool Keeps(const CenteredBox& box) const
    {
        for (int p = 0; p < count; ++p)
        {
            const float distance = n[p][0] * box.center[0] + n[p][1] * box.center[1] + n[p][2] * box.center[2] + d[p];
            const float radius = a[p][0] * box.extent[0] + a[p][1] * box.extent[1] + a[p][2] * box.extent[2];
            if (distance + radius < 0.0F)
                return false;
        }
        return true;
    }
};

bool InAnyCluster(const Data& data, const Box& box)
{
    for (int32_t c = 0; c < data.clusterCount; ++c)
    {
        if (Overlaps(box, ClusterBox(data, c)))
            return true;
    }
    return false;
}

// Address 0x1004 becomes 0x1010; one already on a multiple of 16 stays.
uint8_t* AlignUp(void* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<uint8_t*>((address + kAlignment - 1) & ~static_cast<uintptr_t>(kAlignment - 1));
}

// The box and its copy moved away from the light by the sweep distance:
// everything its shadow can reach within the data's extent.
Box SweptAwayFromLight(const Box& box, const ShadowCuller& culler)
{
    Box swept = box;
    for (int i = 0; i < 3; ++i)
    {
        // With towardLight (0,1,0) and sweep 10, a box from y 2 to 3 gets offset -10 and then
        // reaches from -8 to 3.
        const float offset = -culler.towardLight[i] * culler.sweep;
        // An endless sweep times a zero component is NaN; fmin and fmax then return their other
        // operand, so that axis keeps the box's own bounds.
        swept.min[i] = std::fmin(box.min[i], box.min[i] + offset);
        swept.max[i] = std::fmax(box.max[i], box.max[i] + offset);
    }
    return swept;
}

bool ShadowReachesView(const ShadowCuller& culler, const Box& box)
{
    const Data& data = *culler.data;
    // Outside every cluster the visibility says nothing about the box, so its shadow is kept.
    if (culler.anyDirection || !InAnyCluster(data, box))
        return true;
    const Box swept = SweptAwayFromLight(box, culler);
    for (int32_t v = 0; v < culler.visibleClusterCount; ++v)
    {
        // The list is the caller's memory, so its indices are checked before use.
        const int32_t cluster = culler.visibleClusters[v];
        if (cluster >= 0 && cluster < data.clusterCount && Overlaps(swept, ClusterBox(data, cluster)))
            return true;
    }
    return false;
}
} // namespace

// FNV-1a over everything after the first 12 bytes. The format, checksum and size words are left
// out; Validate compares those on their own.
uint32_t ComputeBlockChecksum(const uint8_t* bytes, size_t byteCount)
{
    uint32_t hash = 2166136261U;
    for (size_t i = 12; i < byteCount; ++i)
    {
        hash ^= bytes[i];
        hash *= 16777619U;
    }
    return hash;
}

// Returns null for a null pointer, fewer than 12 bytes or a failed allocation. A block that fails
// its checks still gives a Data, so callers must look at GetStatus, and must Release that Data
// too.
Data* LoadFromMemory(const void* bytes, size_t byteCount)
{
    if (bytes == nullptr || byteCount < 12)
        return nullptr;
    Data* data = new (std::nothrow) Data();
    if (data == nullptr)
        return nullptr;
    // A copy of its own, so the caller's bytes are not needed after loading and their alignment
    // does not matter.
    data->bytes = static_cast<uint8_t*>(::operator new(byteCount, std::align_val_t(kAlignment), std::nothrow));
    if (data->bytes == nullptr)
    {
        delete data;
        return nullptr;
    }
    std::memcpy(data->bytes, bytes, byteCount);
    data->byteCount = byteCount;
    data->status = Validate(*data);
    if (data->status != kStatusOk)
    {
        data->objectCount = data->gateCount = data->clusterCount = 0;
        data->objects = data->gates = data->clusters = nullptr;
    }
    return data;
}

int GetStatus(const Data* data)
{
    return data == nullptr ? kStatusBadFormat : data->status;
}

// The size the block states in its header, given even when the checks failed; it can then differ
// from the count GetDataBytes reports.
uint32_t GetDataSize(const Data* data)
{
    if (data == nullptr || ReadWord(data->bytes) == kInvalidBlockWord)
        return 0;
    return ReadWord(data->bytes + 8);
}

const uint8_t* GetDataBytes(const Data* data, size_t* byteCount)
{
    if (byteCount != nullptr)
        *byteCount = data != nullptr ? data->byteCount : 0;
    return data != nullptr ? data->bytes : nullptr;
}

// Queries and shadow cullers keep a pointer to the Data and must not be used afterwards;
// IsBoxVisible can go on, as its buffer holds copies of the boxes. The bytes came from the aligned
// operator new and have to go back through the matching delete.
void Release(Data* data)
{
    if (data == nullptr)
        return;
    ::operator delete(data->bytes, std::align_val_t(kAlignment));
    delete data;
}

int32_t GetObjectCount(const Data* data) { return Usable(data) ? data->objectCount : 0; }
int32_t GetGateCount(const Data* data) { return Usable(data) ? data->gateCount : 0; }
int32_t GetClusterCount(const Data* data) { return Usable(data) ? data->clusterCount : 0; }

int32_t GetObjectUserId(const Data* data, int32_t object)
{
    if (!Usable(data) || object < 0 || object >= data->objectCount)
        return -1;
    return ReadInt(ObjectAt(*data, object));
}

int32_t GetGateUserId(const Data* data, int32_t gate)
{
    if (!Usable(data) || gate < 0 || gate >= data->gateCount)
        return -1;
    return ReadInt(GateAt(*data, gate));
}

// Whole 32-bit words, in bytes: 33 gates need 2 words, so 8 bytes, and no gates need 0.
int32_t GetGateStateSize(const Data* data)
{
    return (GetGateCount(data) + 31) / 32 * 4;
}

// Every gate starts closed. This is the opposite of giving a query no bits, which IsGateOpen
// treats as all open.
void InitGateState(uint8_t* bits, size_t byteCount)
{
    if (bits != nullptr)
        std::memset(bits, 0, byteCount);
}

void SetGateOpen(uint8_t* bits, size_t byteCount, int32_t gate, bool open)
{
    if (bits == nullptr || gate < 0 || static_cast<size_t>(gate / 8) >= byteCount)
        return;
    // Gate 10 is bit 2 of byte 1.
    const uint8_t bit = static_cast<uint8_t>(1U << (gate % 8));
    bits[gate / 8] = open ? static_cast<uint8_t>(bits[gate / 8] | bit) : static_cast<uint8_t>(bits[gate / 8] & ~bit);
}

bool IsGateOpen(const uint8_t* bits, size_t byteCount, int32_t gate)
{
    if (bits == nullptr)
        return true;
    // A gate beyond the array counts as closed.
    if (gate < 0 || static_cast<size_t>(gate / 8) >= byteCount)
        return false;
    return (bits[gate / 8] & (1U << (gate % 8))) != 0;
}

// The buffer must already be aligned for Query: unlike ConstructShadowCuller, this refuses a
// misaligned one. The query needs no destruction, but data must outlive it.
Query* ConstructQuery(void* buffer, size_t byteCount, const Data* data)
{
    if (buffer == nullptr || byteCount < sizeof(Query) || !Usable(data) ||
        (reinterpret_cast<uintptr_t>(buffer) % alignof(Query)) != 0)
        return nullptr;
    Query* query = new (buffer) Query;
    query->data = data;
    query->gateBits = nullptr;
    query->gateBytes = 0;
    query->extra = nullptr;
    return query;
}

// Keeps the pointer, so later SetGateOpen calls on the same array take effect at the next portal
// query, and the array must stay alive until then.
void SetQueryGateState(Query* query, const uint8_t* bits, size_t byteCount)
{
    if (query == nullptr)
        return;
    query->gateBits = bits;
    query->gateBytes = byteCount;
}

void SetQueryExtraData(Query* query, const void* extra)
{
    if (query != nullptr)
        query->extra = extra;
}

const void* GetQueryExtraData(const Query* query)
{
    return query != nullptr ? query->extra : nullptr;
}

// Until a portal query fills the buffer, everything stays 1 and IsBoxVisible answers 1 for every
// box.
OcclusionBuffer* ConstructOcclusionBuffer(void* block, size_t byteCount)
{
    if (block == nullptr || byteCount < sizeof(OcclusionBuffer) ||
        (reinterpret_cast<uintptr_t>(block) % alignof(OcclusionBuffer)) != 0)
        return nullptr;
    OcclusionBuffer* buffer = new (block) OcclusionBuffer;
    buffer->data = nullptr;
    buffer->count = 0;
    buffer->everything = 1;
    return buffer;
}

int IsBoxVisible(const OcclusionBuffer* buffer, const float boxMin[3], const float boxMax[3], int flags)
{
    if (buffer == nullptr || buffer->everything != 0)
        return 1;
    // A box that makes no sense (NaN or inverted) is never hidden.
    if (!(boxMin[0] <= boxMax[0] && boxMin[1] <= boxMax[1] && boxMin[2] <= boxMax[2]))
        return 1;
    // Hidden needs proof: the box must overlap at least one cluster, and none of those it overlaps
    // may be visible. One visible cluster settles the answer at once.
    bool inAnyCluster = false;
    for (int32_t c = 0; c < buffer->count; ++c)
    {
        const Box& cluster = buffer->boxes[c];
        if (boxMax[0] < cluster.min[0] || cluster.max[0] < boxMin[0] || boxMax[1] < cluster.min[1] ||
            cluster.max[1] < boxMin[1] || boxMax[2] < cluster.min[2] || cluster.max[2] < boxMin[2])
            continue;
        if (buffer->visible[c] != 0)
            return 1;
        inAnyCluster = true;
    }
    // Outside every cluster the data knows nothing: it may be visible.
    return inAnyCluster ? 0 : 1;
}

void InitCamera(Camera& camera)
{
    camera = Camera();
}

// Leaves the user planes alone. Without derivePlanes, planeCount ends at 0 and no frustum plane is
// set here.
void SetCameraTransform(Camera& camera, const float worldToClip[16], const float position[3], int projection, bool derivePlanes)
{
    std::memcpy(camera.worldToClip, worldToClip, sizeof(camera.worldToClip));
    std::memcpy(camera.position, position, sizeof(camera.position));
    camera.projection = projection;
    camera.planeCount = 0;
    if (!derivePlanes)
        return;
    // Row r of a column-major matrix: m[r], m[4 + r], m[8 + r], m[12 + r].
    const float* m = worldToClip;
    // Each pair is the fourth row plus and minus row 0, 1 or 2, which states -w <= x, y, z <= w. p
    // = 3 takes row 1 with sign -1, so w - y >= 0: positive distances lie inside.
    for (int p = 0; p < 6; ++p)
    {
        const int row = p / 2;
        const float sign = (p % 2 == 0) ? 1.0F : -1.0F;
        float plane[4];
        for (int k = 0; k < 4; ++k)
            plane[k] = m[4 * k + 3] + sign * m[4 * k + row];
        // The rows can cancel to no normal, as with an endless far plane. Such a plane bounds
        // nothing and is skipped, so planeCount may end below 6.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (!(length > 0.0F))
            continue;
        for (int k = 0; k < 4; ++k)
            camera.planes[camera.planeCount][k] = plane[k] / length;
        ++camera.planeCount;
    }
}

// Replaces the earlier set: null planes or a count of zero clears it, and planes past
// kMaxUserPlanes are dropped.
void SetCameraUserClipPlanes(Camera& camera, const float* planes, int count)
{
    camera.userPlaneCount = 0;
    for (int i = 0; i < count && i < Camera::kMaxUserPlanes && planes != nullptr; ++i)
    {
        std::memcpy(camera.userPlanes[i], planes + 4 * i, sizeof(camera.userPlanes[i]));
        ++camera.userPlaneCount;
    }
}

// On kStatusBadFormat or kStatusOutsideClusters the lists and the buffer are left as they were, so
// callers must check the status before reading them. Each of the three outputs may be null and is
// then skipped.
int QueryPortalVisibility(Query* query, int flags, Visibility& visibility, const Camera& camera, int, int, int, float,
                          float)
{
    if (query == nullptr || !Usable(query->data))
        return kStatusBadFormat;
    const Data& data = *query->data;
    int32_t start = -1;
    // Where clusters overlap, the lowest index that holds the camera wins.
    for (int32_t c = 0; c < data.clusterCount && start < 0; ++c)
    {
        if (Contains(ClusterBox(data, c), camera.position))
            start = c;
    }
    if (start < 0)
        return kStatusOutsideClusters;

    // Flood through the open gates.
    std::memset(query->visited, 0, static_cast<size_t>(data.clusterCount));
    // Clusters are marked when queued, not when taken, so each enters once and the queue cannot
    // outgrow kMaxClusters. With gate 0-1 open and 1-2 closed, a start in 0 visits 0 and 1.
    int32_t head = 0, tail = 0;
    query->visited[start] = 1;
    query->queue[tail++] = start;
    while (head < tail)
    {
        const int32_t cluster = query->queue[head++];
        for (int32_t g = 0; g < data.gateCount; ++g)
        {
            const uint8_t* gate = GateAt(data, g);
            const int32_t a = ReadInt(gate + 4), b = ReadInt(gate + 8);
            // A gate with no cluster on one side leads nowhere, and following it would index
            // visited at -1.
            if (a < 0 || b < 0 || (a != cluster && b != cluster))
                continue;
            // Gates lead both ways, whichever side is stored first.
            const int32_t other = a == cluster ? b : a;
            if (query->visited[other] != 0 || !IsGateOpen(query->gateBits, query->gateBytes, g))
                continue;
            query->visited[other] = 1;
            query->queue[tail++] = other;
        }
    }

    // Indices come out in ascending order; a list that fills up keeps the lowest ones.
    if (IndexList* clusters = visibility.clusters)
    {
        clusters->size = 0;
        for (int32_t c = 0; c < data.clusterCount && clusters->size < clusters->capacity; ++c)
        {
            if (query->visited[c] != 0)
                clusters->data[clusters->size++] = c;
        }
    }
    if (OcclusionBuffer* buffer = visibility.buffer)
    {
        buffer->data = &data;
        buffer->everything = 0;
        buffer->count = data.clusterCount;
        for (int32_t c = 0; c < data.clusterCount; ++c)
        {
            buffer->boxes[c] = ClusterBox(data, c);
            buffer->visible[c] = query->visited[c];
        }
    }
    if (IndexList* objects = visibility.objects)
    {
        PlaneSet planes;
        planes.Add(camera.planes, camera.planeCount);
        planes.Add(camera.userPlanes, camera.userPlaneCount);
        const int32_t* clusters = data.objectClusters.data();
        const CenteredBox* boxes = data.objectBoxes.data();
        int32_t size = 0;
        for (int32_t i = 0; i < data.objectCount && size < objects->capacity; ++i)
        {
            // The flood cannot rule out an object that is in no cluster, so the planes alone
            // decide.
            const int32_t cluster = clusters[i];
            if (cluster >= 0 && query->visited[cluster] == 0)
                continue;
            if (planes.Keeps(boxes[i]))
                objects->data[size++] = i;
        }
        objects->size = size;
    }
    return kStatusOk;
}

// Filters lights in place: kept never passes i, so no unread index is overwritten. With 5 spheres,
// {4, 9, 2} loses 9 and becomes {4, 2} if both others reach. A null query or null spheres leaves
// the list as it came.
void QueryLightVisibility(Query* query, IndexList& lights, int flags, const float* spheres, int32_t sphereCount,
                          const IndexList& visibleClusters)
{
    if (query == nullptr || !Usable(query->data) || spheres == nullptr)
        return;
    const Data& data = *query->data;
    int32_t kept = 0;
    for (int32_t i = 0; i < lights.size; ++i)
    {
        const int32_t index = lights.data[i];
        if (index < 0 || index >= sphereCount)
            continue;
        // Four floats per light: the centre, then the radius. Centre 10 and radius 3 span 7 to 13.
        const float* sphere = spheres + 4 * index;
        Box box;
        for (int k = 0; k < 3; ++k)
        {
            box.min[k] = sphere[k] - sphere[3];
            box.max[k] = sphere[k] + sphere[3];
        }
        // A sphere with an unsound box, such as one with a negative radius, or one outside every
        // cluster is kept, since the clusters cannot show that it is out of view.
        bool reaches = !IsSoundBox(box) || !InAnyCluster(data, box);
        for (int32_t v = 0; v < visibleClusters.size && !reaches; ++v)
        {
            const int32_t cluster = visibleClusters.data[v];
            reaches = cluster >= 0 && cluster < data.clusterCount && Overlaps(box, ClusterBox(data, cluster));
        }
        if (reaches)
            lights.data[kept++] = index;
    }
    lights.size = kept;
}

ShadowCuller* ConstructShadowCuller(void* block, size_t byteCount, const Data* data, const Visibility& cameraVisibility,
                                    const float lightDirection[3], const float* dynamicBoxes, int32_t dynamicCount,
                                    const IndexList& visibleDynamic)
{
    if (block == nullptr || !Usable(data) || cameraVisibility.clusters == nullptr)
        return nullptr;
    // The culler may start past block, so the caller must go on with the returned pointer.
    uint8_t* aligned = AlignUp(block);
    if (aligned + sizeof(ShadowCuller) > static_cast<uint8_t*>(block) + byteCount)
        return nullptr;
    ShadowCuller* culler = new (aligned) ShadowCuller;
    culler->data = data;
    culler->visibleClusters = cameraVisibility.clusters->data;
    culler->visibleClusterCount = cameraVisibility.clusters->size;
    culler->visibleDynamic = visibleDynamic.data;
    culler->visibleDynamicCount = visibleDynamic.size;
    // In double: the squares of a very long or very short direction would
    // overflow or vanish in float and leave the light with no direction.
    double length = 0.0;
    for (int i = 0; i < 3; ++i)
        length += static_cast<double>(lightDirection[i]) * lightDirection[i];
    length = std::sqrt(length);
    // Written as a negation so that a NaN length also lands here.
    culler->anyDirection = !(length > 0.0) || !std::isfinite(length);
    for (int i = 0; i < 3; ++i)
        culler->towardLight[i] = culler->anyDirection ? 0.0F : static_cast<float>(lightDirection[i] / length);
    // A shadow reaches at most across everything the data and the boxes span.
    Box extent = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    // extent starts inside out, so the first box sets both bounds.
    auto grow = [&extent](const Box& box) {
        for (int i = 0; i < 3; ++i)
        {
            extent.min[i] = std::fmin(extent.min[i], box.min[i]);
            extent.max[i] = std::fmax(extent.max[i], box.max[i]);
        }
    };
    for (int32_t c = 0; c < data->clusterCount; ++c)
        grow(ClusterBox(*data, c));
    for (int32_t i = 0; i < data->objectCount; ++i)
        grow(ObjectBox(*data, i));
    for (int32_t i = 0; i < dynamicCount && dynamicBoxes != nullptr; ++i)
    {
        Box box;
        std::memcpy(box.min, dynamicBoxes + 6 * i, sizeof(box.min));
        std::memcpy(box.max, dynamicBoxes + 6 * i + 3, sizeof(box.max));
        // An endless bound would leave its axis out of the diagonal; the caster query keeps such
        // boxes anyway.
        if (IsSoundBox(box))
            grow(box);
    }
    float diagonal = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        // Spans of 3, 4 and 12 add up to 169 and give a sweep of 13. With no boxes at all each
        // span is minus infinity, so every axis is skipped and sweep is 0.
        const float span = extent.max[i] - extent.min[i];
        if (std::isfinite(span) && span > 0.0F)
            diagonal += span * span;
    }
    culler->sweep = std::sqrt(diagonal);
    return culler;
}

// Lists object indices in ascending order until out is full. Objects are judged by their swept
// boxes alone, so one the camera cannot see still counts if its shadow may reach a visible
// cluster.
void QueryStaticShadowCasters(Query* query, const ShadowCuller* culler, IndexList& out, int, int)
{
    out.size = 0;
    if (culler == nullptr || !Usable(culler->data))
        return;
    const Data& data = *culler->data;
    for (int32_t i = 0; i < data.objectCount && out.size < out.capacity; ++i)
    {
        if (ShadowReachesView(*culler, ObjectBox(data, i)))
            out.data[out.size++] = i;
    }
}

// dynamicBoxes holds six floats per box, minimums first, and must be numbered the way the culler's
// visibleDynamic indices are.
void QueryDynamicShadowCasters(Query* query, const ShadowCuller* culler, IndexList& out, const float* dynamicBoxes,
                               int32_t dynamicCount)
{
    out.size = 0;
    if (culler == nullptr || !Usable(culler->data) || dynamicBoxes == nullptr)
        return;
    int32_t nextVisible = 0;
    for (int32_t i = 0; i < dynamicCount && out.size < out.capacity; ++i)
    {
        // Both sequences are walked once, which needs visibleDynamic in ascending order. With {2,
        // 5} the cursor waits at 2 until i is 2, keeps that box untested, then moves on to 5.
        while (nextVisible < culler->visibleDynamicCount && culler->visibleDynamic[nextVisible] < i)
            ++nextVisible;
        bool keep = nextVisible < culler->visibleDynamicCount && culler->visibleDynamic[nextVisible] == i;
        if (!keep)
        {
            Box box;
            std::memcpy(box.min, dynamicBoxes + 6 * i, sizeof(box.min));
            std::memcpy(box.max, dynamicBoxes + 6 * i + 3, sizeof(box.max));
            // The soundness test comes first because comparisons with NaN bounds would say nothing
            // reliable about overlap.
            keep = !IsSoundBox(box) || ShadowReachesView(*culler, box);
        }
        if (keep)
            out.data[out.size++] = i;
    }
}
} // namespace OcclusionKit
