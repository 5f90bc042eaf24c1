/*
 * Checks the occlusion library through its public calls: loading a serialized block, keeping gate
 * bits, and the portal, box, light and shadow queries. The tests build their blocks with a writer,
 * mostly the same three-room scene, and load them through Load, whose owner frees them. The query
 * tests then hand the loaded data to QueryBlocks, which holds the memory the library works in, and
 * call Run. Run fills the object and cluster lists and the occlusion buffer, and the box, light
 * and shadow queries read those results, so they come after it. Expected lists hold object indices
 * in the order of the AddObject calls, not user ids.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Platform/OcclusionKit/TestSupport/OcclusionBlockWriter.h"

namespace
{
using Box = OcclusionBlockWriter::Box;

// Two rooms along x joined by a doorway at x = 10, a third room behind a
// second doorway at x = 30; one object per room and one in no room.
OcclusionBlockWriter ThreeRooms()
{
    // MakeBox takes a centre and half extents, so the rooms span x = -10 to 10, 10 to 30 and 30 to
    // 50, with y from -5 to 5 and z from -10 to 10. The order of the Add calls fixes the indices
    // that the tests expect, so a new room, gate or object belongs at the end.
    OcclusionBlockWriter writer;
    writer.AddCluster(OcclusionBlockWriter::MakeBox(0, 0, 0, 10, 5, 10));
    writer.AddCluster(OcclusionBlockWriter::MakeBox(20, 0, 0, 10, 5, 10));
    writer.AddCluster(OcclusionBlockWriter::MakeBox(40, 0, 0, 10, 5, 10));
    // Each gate box is thin and overlaps the rooms on both sides of its doorway: x = 9.5 to 10.5
    // here and 29.5 to 30.5 for the next one.
    writer.AddGate(100, OcclusionBlockWriter::MakeBox(10, 0, 0, 0.5F, 2, 2));
    writer.AddGate(101, OcclusionBlockWriter::MakeBox(30, 0, 0, 0.5F, 2, 2));
    writer.AddObject(0, OcclusionBlockWriter::MakeBox(0, 0, 5, 1, 1, 1));
    writer.AddObject(1, OcclusionBlockWriter::MakeBox(20, 0, 5, 1, 1, 1));
    writer.AddObject(2, OcclusionBlockWriter::MakeBox(40, 0, 5, 1, 1, 1));
    // The one object whose user id differs from its index (id 7 at index 3), which lets a test
    // tell the two apart. At y = 99 to 101 it lies far above the rooms, which end at y = 5.
    writer.AddObject(7, OcclusionBlockWriter::MakeBox(0, 100, 5, 1, 1, 1));
    return writer;
}

struct DataDeleter
{
    // Data comes from the library's loader and goes back through its Release rather than delete. A
    // unique_ptr skips the deleter when it holds null, so a failed load needs no special case.
    void operator()(OcclusionKit::Data* data) const { OcclusionKit::Release(data); }
};
using DataPtr = std::unique_ptr<OcclusionKit::Data, DataDeleter>;

DataPtr Load(const std::vector<uint8_t>& bytes)
{
    // A non-null result does not mean a good block: damaged ones also come back as an object, with
    // GetStatus telling what was wrong. The bytes need to live only for this call, since the data
    // keeps its own copy; several tests pass a temporary vector.
    return DataPtr(OcclusionKit::LoadFromMemory(bytes.data(), bytes.size()));
}

// A camera at `position` looking down +z with an identity-like clip matrix
// that keeps everything (planes derived but far away).
OcclusionKit::Camera CameraAt(float x, float y, float z)
{
    OcclusionKit::Camera camera;
    OcclusionKit::InitCamera(camera);
    // Orthographic box of half size 1000 around the origin.
    float matrix[16] = {};
    // A scale of 0.001 maps x = 1000 to clip 1, so rooms that end at x = 50 and the object at y =
    // 100 are well inside all the planes.
    matrix[0] = matrix[5] = matrix[10] = 0.001F;
    matrix[15] = 1.0F;
    // The position is not worked into the matrix, which stays centred on the origin. It decides
    // the room the query starts from, while the matrix decides the planes.
    const float position[3] = {x, y, z};
    OcclusionKit::SetCameraTransform(camera, matrix, position, 0, true);
    return camera;
}

// The caller-owned blocks of one query.
struct QueryBlocks
{
    // Storage is sized from the loaded data, with at least one element per list so that the
    // pointer stays usable when a block has no objects or clusters. The data must outlive this
    // object, so the tests declare it first. Do not copy or move a QueryBlocks: its visibility
    // member points at its own lists, and the destructor frees raw memory.
    explicit QueryBlocks(const OcclusionKit::Data* data)
        : objectStorage(static_cast<size_t>(std::max(1, OcclusionKit::GetObjectCount(data)))),
          clusterStorage(static_cast<size_t>(std::max(1, OcclusionKit::GetClusterCount(data)))),
          gateBits(static_cast<size_t>(OcclusionKit::GetGateStateSize(data)))
    {
        // Both work areas are allocated on 16-byte boundaries. The query and the occlusion buffer
        // are constructed inside them, so freeing these blocks is all the cleanup they get.
        queryBuffer = static_cast<uint8_t*>(std::aligned_alloc(16, OcclusionKit::kQueryBufferSize));
        bufferBlock = static_cast<uint8_t*>(std::aligned_alloc(16, OcclusionKit::kOcclusionBufferSize));
        query = OcclusionKit::ConstructQuery(queryBuffer, OcclusionKit::kQueryBufferSize, data);
        // The lists start with size 0 and room for every object or cluster in the data, so even a
        // query that sees everything fits.
        OcclusionKit::ConstructIndexList(objects, objectStorage.data(), 0, OcclusionKit::GetObjectCount(data));
        OcclusionKit::ConstructIndexList(clusters, clusterStorage.data(), 0, OcclusionKit::GetClusterCount(data));
        visibility.objects = &objects;
        visibility.clusters = &clusters;
        visibility.buffer = OcclusionKit::ConstructOcclusionBuffer(bufferBlock, OcclusionKit::kOcclusionBufferSize);
        // All bits are cleared first, which closes every gate. Attaching the bits matters as well:
        // a query without gate states treats every gate as open.
        OcclusionKit::InitGateState(gateBits.data(), gateBits.size());
        OcclusionKit::SetQueryGateState(query, gateBits.data(), gateBits.size());
    }
    ~QueryBlocks()
    {
        std::free(queryBuffer);
        std::free(bufferBlock);
    }
    // Changes the same bytes the query was given in the constructor, so the next Run sees the new
    // state without attaching it again.
    void SetGate(int gate, bool open) { OcclusionKit::SetGateOpen(gateBits.data(), gateBits.size(), gate, open); }
    int Run(const OcclusionKit::Camera& camera)
    {
        // Returns the query's status, which a test should check before it reads the lists. Each
        // run replaces what the lists held instead of appending, so one QueryBlocks can serve
        // several runs in a row.
        return OcclusionKit::QueryPortalVisibility(query, 2, visibility, camera, 0, 0, 1, 0.0F, -1.0F);
    }
    // Copies only the first size entries; the rest of the storage is spare room.
    std::vector<int32_t> Objects() const { return std::vector<int32_t>(objects.data, objects.data + objects.size); }
    std::vector<int32_t> Clusters() const { return std::vector<int32_t>(clusters.data, clusters.data + clusters.size); }
    // Answers from the occlusion buffer as the latest Run left it, or from its freshly constructed
    // state if there was none.
    bool BoxVisible(const Box& box) const { return OcclusionKit::IsBoxVisible(visibility.buffer, box.min, box.max, 0) != 0; }

    uint8_t* queryBuffer = nullptr;
    uint8_t* bufferBlock = nullptr;
    OcclusionKit::Query* query = nullptr;
    std::vector<int32_t> objectStorage, clusterStorage;
    std::vector<uint8_t> gateBits;
    OcclusionKit::IndexList objects, clusters;
    // Ties the two lists and the occlusion buffer together as the output of one query. The shadow
    // culler later takes it as input.
    OcclusionKit::Visibility visibility;
};

TEST(OcclusionKitLoadTest, AGoodBlockLoadsIntoAnAlignedCopyWithItsCountsAndIds)
{
    const std::vector<uint8_t> bytes = ThreeRooms().Build();
    DataPtr data = Load(bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(OcclusionKit::GetStatus(data.get()), OcclusionKit::kStatusOk);
    EXPECT_EQ(OcclusionKit::GetDataSize(data.get()), bytes.size());
    size_t held = 0;
    // The copy must have a different address from the caller's vector, start on a 16-byte boundary
    // and match it byte for byte.
    const uint8_t* copy = OcclusionKit::GetDataBytes(data.get(), &held);
    ASSERT_EQ(held, bytes.size());
    EXPECT_NE(copy, bytes.data());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + held), bytes);
    EXPECT_EQ(OcclusionKit::GetObjectCount(data.get()), 4);
    EXPECT_EQ(OcclusionKit::GetGateCount(data.get()), 2);
    EXPECT_EQ(OcclusionKit::GetClusterCount(data.get()), 3);
    EXPECT_EQ(OcclusionKit::GetObjectUserId(data.get(), 3), 7);
    // The four objects have indices 0 to 3, so 4 is the first one past the end. Ids outside the
    // range give -1 rather than a read beyond the table, and the gate lookup below does the same
    // for a negative index.
    EXPECT_EQ(OcclusionKit::GetObjectUserId(data.get(), 4), -1);
    EXPECT_EQ(OcclusionKit::GetGateUserId(data.get(), 1), 101);
    EXPECT_EQ(OcclusionKit::GetGateUserId(data.get(), -1), -1);
    // Two gates need only two bits, yet the state takes four bytes, so callers must size their
    // buffer with this call and not from the gate count.
    EXPECT_EQ(OcclusionKit::GetGateStateSize(data.get()), 4);
}

TEST(OcclusionKitLoadTest, EveryDamagedCountOrOffsetGivesANonZeroStatusAndNoContents)
{
    const std::vector<uint8_t> good = ThreeRooms().Build();
    // One way to spoil a good block: overwrite a single 32-bit word and expect a given status.
    struct Damage
    {
        const char* what;
        // Index in 32-bit words, not bytes. The header takes words 0 to 5 and each object takes 8
        // words, so 6 + 7 is the last word of object 0, and 6 + 4 * 8 + 1 is the second word of
        // gate 0, after the four objects.
        size_t word;
        uint32_t value;
        // Whether to recompute the checksum after the change. Without that, a damaged count or
        // record would be reported as a bad checksum and the check under test would never be
        // reached.
        bool reseal;
        int status;
    };
    // Word 0 holds the format mark in its upper half and the version in its lower half, so the
    // first two cases change one half each. The overflow case asks for 0x7FFFFFFF objects of 32
    // bytes, a product that does not fit in 32 bits. In the last case 0x7F000000 read as a float
    // is about 1.7e38, which puts one lower bound far above its upper one.
    const Damage cases[] = {
        {"another magic", 0, (0xD700U << 16) | 1U, false, OcclusionKit::kStatusBadFormat},
        {"another version", 0, (0xD600U << 16) | 9U, false, OcclusionKit::kStatusBadFormat},
        {"marked invalid", 0, OcclusionKit::kInvalidBlockWord, false, OcclusionKit::kStatusBadFormat},
        {"size beyond the bytes", 2, static_cast<uint32_t>(good.size() + 64), false, OcclusionKit::kStatusBadSize},
        {"object count beyond the bytes", 3, 5000, true, OcclusionKit::kStatusBadSize},
        {"negative gate count", 4, 0xFFFFFFFFU, true, OcclusionKit::kStatusBadSize},
        {"counts that overflow", 3, 0x7FFFFFFFU, true, OcclusionKit::kStatusBadSize},
        {"checksum", 1, 12345, false, OcclusionKit::kStatusBadChecksum},
        {"object in a cluster that does not exist", 6 + 7, 3, true, OcclusionKit::kStatusBadContent},
        {"gate to a cluster that does not exist", 6 + 4 * 8 + 1, 99, true, OcclusionKit::kStatusBadContent},
        {"inverted object box", 6 + 1, 0x7F000000U, true, OcclusionKit::kStatusBadContent},
    };
    for (const Damage& damage : cases)
    {
        // A fresh copy for each case, so that damages do not add up.
        std::vector<uint8_t> bytes = good;
        OcclusionBlockWriter::PutWord(bytes, damage.word, damage.value);
        if (damage.reseal)
            OcclusionBlockWriter::Seal(bytes);
        DataPtr data = Load(bytes);
        ASSERT_NE(data, nullptr) << damage.what;
        EXPECT_EQ(OcclusionKit::GetStatus(data.get()), damage.status) << damage.what;
        // A rejected block must look empty through every getter, even where its header still holds
        // believable counts.
        EXPECT_EQ(OcclusionKit::GetObjectCount(data.get()), 0) << damage.what;
        EXPECT_EQ(OcclusionKit::GetGateCount(data.get()), 0) << damage.what;
        EXPECT_EQ(OcclusionKit::GetObjectUserId(data.get(), 0), -1) << damage.what;
        // The buffer has the right size and alignment, so the null result below can come only from
        // the damaged data.
        alignas(16) static uint8_t buffer[OcclusionKit::kQueryBufferSize];
        EXPECT_EQ(OcclusionKit::ConstructQuery(buffer, sizeof(buffer), data.get()), nullptr) << damage.what;
    }
    // A truncated block: its size word no longer matches the bytes.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
    // Dropping four bytes leaves the header claiming one word more than was passed in. The
    // temporary owner lives until the end of the statement, long enough for GetStatus.
    EXPECT_EQ(OcclusionKit::GetStatus(Load(truncated).get()), OcclusionKit::kStatusBadSize);
    // Too short for a header: nothing loads.
    const uint8_t tiny[8] = {};
    // Eight bytes cannot hold the six header words, 24 bytes. This is the case where the loader
    // returns null instead of an object with a status.
    EXPECT_EQ(OcclusionKit::LoadFromMemory(tiny, sizeof(tiny)), nullptr);
}

TEST(OcclusionKitLoadTest, TheHeaderSizeIsZeroForABlockMarkedInvalid)
{
    std::vector<uint8_t> bytes = ThreeRooms().Build();
    OcclusionBlockWriter::PutWord(bytes, 0, OcclusionKit::kInvalidBlockWord);
    DataPtr data = Load(bytes);
    EXPECT_EQ(OcclusionKit::GetDataSize(data.get()), 0u);
    // A lying size word is reported as the header says; the held bytes stay the truth.
    std::vector<uint8_t> lying = ThreeRooms().Build();
    // The header now claims 1 GiB. GetDataSize repeats that number, so code that copies or walks
    // the bytes must take its length from GetDataBytes.
    OcclusionBlockWriter::PutWord(lying, 2, 1u << 30);
    DataPtr lyingData = Load(lying);
    EXPECT_EQ(OcclusionKit::GetDataSize(lyingData.get()), 1u << 30);
    size_t held = 0;
    OcclusionKit::GetDataBytes(lyingData.get(), &held);
    EXPECT_EQ(held, lying.size());
}

TEST(OcclusionKitGateStateTest, BitsSetAndClearWithinTheBuffer)
{
    // Filled with a pattern first, so that the zeros after InitGateState are known to be its work.
    std::vector<uint8_t> bits(8, 0xAA);
    OcclusionKit::InitGateState(bits.data(), bits.size());
    EXPECT_EQ(bits, std::vector<uint8_t>(8, 0));
    // Gate g lives in byte g / 8 at bit g % 8. Gate 9 is byte 1, bit 1, so 0x02; gate 63 is byte
    // 7, bit 7, so 0x80; gate 64 would need a ninth byte.
    OcclusionKit::SetGateOpen(bits.data(), bits.size(), 9, true);
    OcclusionKit::SetGateOpen(bits.data(), bits.size(), 63, true);
    OcclusionKit::SetGateOpen(bits.data(), bits.size(), 64, true); // outside: ignored
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_EQ(bits[7], 0x80);
    EXPECT_TRUE(OcclusionKit::IsGateOpen(bits.data(), bits.size(), 9));
    OcclusionKit::SetGateOpen(bits.data(), bits.size(), 9, false);
    EXPECT_FALSE(OcclusionKit::IsGateOpen(bits.data(), bits.size(), 9));
    EXPECT_TRUE(OcclusionKit::IsGateOpen(nullptr, 0, 3)) << "without gate states every gate is open";
}

TEST(OcclusionKitQueryTest, VisibilityFloodsThroughOpenGatesOnly)
{
    const std::vector<uint8_t> bytes = ThreeRooms().Build();
    DataPtr data = Load(bytes);
    QueryBlocks blocks(data.get());
    ASSERT_NE(blocks.query, nullptr);
    const OcclusionKit::Camera camera = CameraAt(0, 0, 0);

    // All gates closed: the camera's room and the object in no room.
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    // The camera's own room is always reached, since the flood starts there. Object 3 belongs to
    // no cluster, so no gate can hide it and it appears in every list of this test.
    EXPECT_EQ(blocks.Clusters(), (std::vector<int32_t>{0}));
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{0, 3}));
    // First gate open: the second room; the third stays behind its gate.
    blocks.SetGate(0, true);
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Clusters(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{0, 1, 3}));
    blocks.SetGate(1, true);
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{0, 1, 2, 3}));
    // Only the far gate open: unreachable from the camera's room.
    blocks.SetGate(0, false);
    // Gate 1 is still open from the step before, yet opening a far gate does not help when the way
    // to it is shut.
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{0, 3}));
    // Without gate states every gate is open.
    OcclusionKit::SetQueryGateState(blocks.query, nullptr, 0);
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Clusters(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(OcclusionKitQueryTest, ACameraOutsideEveryClusterGetsStatusFive)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    // y = 50 is above every room, which end at y = 5, so the flood has no cluster to start from.
    EXPECT_EQ(blocks.Run(CameraAt(0, 50, 0)), OcclusionKit::kStatusOutsideClusters);
}

TEST(OcclusionKitQueryTest, TheCameraPlanesAndUserPlanesLimitTheVisibleObjects)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    blocks.SetGate(0, true);
    OcclusionKit::Camera camera = CameraAt(0, 0, 0);
    // Keep x <= 10 only.
    const float plane[4] = {-1, 0, 0, 10};
    // A plane keeps points where a*x + b*y + c*z + d >= 0. Object 1 starts at x = 19, which gives
    // -19 + 10 = -9, so it is dropped although its gate is open. Objects 0 and 3 start at x = -1
    // and stay.
    OcclusionKit::SetCameraUserClipPlanes(camera, plane, 1);
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{0, 3}));
    // A frustum of x in [-1000, 1000] moved to keep only x >= 15 (translation in clip space).
    float matrix[16] = {};
    matrix[0] = matrix[5] = matrix[10] = 0.001F;
    // Element 12 is the x translation, as the matrix is stored by columns. Object 0 ends at x = 1,
    // clip -1.014, and drops out. The doorway at x = 10 is outside this frustum too, yet the
    // second room must still be reached through it: here the planes cut objects, not the path
    // through gates.
    matrix[12] = -1.015F; // clip x = 0.001 x - 1.015, inside when >= -1: x >= 15
    matrix[15] = 1.0F;
    const float position[3] = {0, 0, 0};
    OcclusionKit::SetCameraTransform(camera, matrix, position, 0, true);
    // The earlier plane keeps x <= 10 and the new frustum x >= 15; with both in force nothing
    // could be visible.
    OcclusionKit::SetCameraUserClipPlanes(camera, nullptr, 0);
    ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
    EXPECT_EQ(blocks.Objects(), (std::vector<int32_t>{1}));
}

TEST(OcclusionKitQueryTest, ObjectsNearTheEdgeOfTheFloatRangeMeetThePlanesWhereTheyLie)
{
    // One room spanning nearly the whole float range; each object lies far out, and a plane keeps or
    // drops it by where it truly is.
    struct FarObject
    {
        Box box;
        float plane[4];
        bool visible;
    };
    // The largest float is about 3.4e38, so the sum of two bounds at 3e38, or the width of a box
    // from -3e38 to 3e38, overflows to infinity. Infinity times a zero plane component is NaN,
    // which makes a comparison useless. The last two cases catch that: only y should matter there,
    // with 1 - 5 = -4 dropped and 1 + 0.5 = 1.5 kept.
    const FarObject cases[] = {
        {{{3e38F, -1, -1}, {3e38F, 1, 1}}, {-1, 0, 0, 3.4e38F}, true},   // x <= 3.4e38 keeps x = 3e38
        {{{3e38F, -1, -1}, {3e38F, 1, 1}}, {-1, 0, 0, 2.9e38F}, false},  // x <= 2.9e38 drops it
        {{{-3e38F, -1, -1}, {-3e38F, 1, 1}}, {1, 0, 0, 3.4e38F}, true},  // x >= -3.4e38 keeps x = -3e38
        {{{-3e38F, -1, -1}, {3e38F, 1, 1}}, {0, 1, 0, -5}, false},       // y >= 5 drops a box of y <= 1
        {{{-3e38F, -1, -1}, {3e38F, 1, 1}}, {0, 1, 0, 0.5F}, true},      // y >= -0.5 keeps it
    };
    for (const FarObject& far : cases)
    {
        OcclusionBlockWriter writer;
        writer.AddCluster(Box{{-3.4e38F, -3.4e38F, -3.4e38F}, {3.4e38F, 3.4e38F, 3.4e38F}});
        // The user id is 9, but the list compared below holds the index, 0.
        writer.AddObject(9, far.box);
        DataPtr data = Load(writer.Build());
        ASSERT_EQ(OcclusionKit::GetStatus(data.get()), OcclusionKit::kStatusOk);
        QueryBlocks blocks(data.get());
        OcclusionKit::Camera camera;
        OcclusionKit::InitCamera(camera);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float origin[3] = {0, 0, 0};
        // The last argument is false here and true in CameraAt, where the planes come from the
        // matrix. Planes taken from an identity matrix would keep only -1 to 1 and drop the boxes
        // at 3e38 before the user plane had its say.
        OcclusionKit::SetCameraTransform(camera, identity, origin, 0, false);
        OcclusionKit::SetCameraUserClipPlanes(camera, far.plane, 1);
        ASSERT_EQ(blocks.Run(camera), OcclusionKit::kStatusOk);
        EXPECT_EQ(blocks.Objects(), far.visible ? std::vector<int32_t>{0} : std::vector<int32_t>{})
            << "object x " << far.box.min[0] << " .. " << far.box.max[0] << ", plane " << far.plane[0] << " "
            << far.plane[1] << " " << far.plane[3];
    }
}

TEST(OcclusionKitQueryTest, TheOcclusionBufferIsConservative)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    // Before any query nothing is known: everything may be visible.
    EXPECT_TRUE(blocks.BoxVisible(OcclusionBlockWriter::MakeBox(40, 0, 0, 1, 1, 1)));
    ASSERT_EQ(blocks.Run(CameraAt(0, 0, 0)), OcclusionKit::kStatusOk);
    struct Case
    {
        const char* what;
        Box box;
        bool visible;
    };
    // Of these boxes only the one lying wholly inside an unreached room is hidden. The straddling
    // one spans x = 8 to 12 and so touches the visible room, and the one in no room cannot be
    // ruled out. The box behind the camera stays visible because the answer goes by rooms, not by
    // view direction.
    const Case cases[] = {
        {"in the camera's room", OcclusionBlockWriter::MakeBox(2, 0, 0, 1, 1, 1), true},
        {"behind the closed gate", OcclusionBlockWriter::MakeBox(20, 0, 0, 1, 1, 1), false},
        {"straddling the doorway", OcclusionBlockWriter::MakeBox(10, 0, 0, 2, 1, 1), true},
        {"in no room", OcclusionBlockWriter::MakeBox(0, 80, 0, 1, 1, 1), true},
        {"behind the camera in its room", OcclusionBlockWriter::MakeBox(0, 0, -8, 1, 1, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blocks.BoxVisible(c.box), c.visible) << c.what;
    const Box inverted = {{1, 1, 1}, {0, 0, 0}};
    EXPECT_TRUE(blocks.BoxVisible(inverted)) << "a box that makes no sense is never hidden";
}

TEST(OcclusionKitQueryTest, LightsAreKeptWhenTheirSphereReachesAVisibleCluster)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    ASSERT_EQ(blocks.Run(CameraAt(0, 0, 0)), OcclusionKit::kStatusOk);
    // Each light is a centre and a radius. The third reaches down to x = 18 - 9 = 9, inside the
    // visible room that ends at x = 10, while the second stops at x = 19.
    const float spheres[] = {
        2, 0, 0, 1,   // in the camera's room
        20, 0, 0, 1,  // behind the closed gate
        18, 0, 0, 9,  // behind it but reaching through the wall
        0, 80, 0, 1,  // in no room
    };
    std::vector<int32_t> storage = {3, 2, 1, 0};
    OcclusionKit::IndexList lights;
    // The list goes in full, with size 4 of 4, and is filtered in place. The reversed order shows
    // that the survivors keep their order: 3, 2, 1, 0 becomes 3, 2, 0.
    OcclusionKit::ConstructIndexList(lights, storage.data(), 4, 4);
    OcclusionKit::QueryLightVisibility(blocks.query, lights, 0, spheres, 4, blocks.clusters);
    EXPECT_EQ(std::vector<int32_t>(storage.begin(), storage.begin() + OcclusionKit::GetIndexListSize(lights)),
              (std::vector<int32_t>{3, 2, 0}));
}

TEST(OcclusionKitQueryTest, ShadowCastersAreThoseWhoseShadowCanReachTheVisibleRooms)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    ASSERT_EQ(blocks.Run(CameraAt(0, 0, 0)), OcclusionKit::kStatusOk);
    // The light lies towards +x: shadows fall towards -x, from the second
    // and third rooms into the camera's.
    const float towardLight[3] = {1, 0, 0};
    // Six floats per box, the lower corner first and then the upper one; not the centre and half
    // extents that MakeBox takes.
    const float dynamicBoxes[] = {
        19, -1, -1, 21, 1, 1,    // second room: its shadow falls into the visible one
        -9, -1, -1, -7, 1, 1,    // visible room
        0, 200, 0, 1, 201, 1,    // in no room
    };
    // Only dynamic box 1 counts as visible, so box 0 has to qualify through its shadow and box 2
    // by being in no room.
    std::vector<int32_t> visibleStorage = {1};
    OcclusionKit::IndexList visibleDynamic;
    OcclusionKit::ConstructIndexList(visibleDynamic, visibleStorage.data(), 1, 1);
    std::vector<uint8_t> block(OcclusionKit::kShadowCullerBlockSize);
    // The block is passed one byte off on purpose. The culler must still land on a 16-byte
    // boundary, and the block size must leave enough slack for that shift.
    const OcclusionKit::ShadowCuller* culler = OcclusionKit::ConstructShadowCuller(
        block.data() + 1, block.size() - 1, data.get(), blocks.visibility, towardLight, dynamicBoxes, 3, visibleDynamic);
    ASSERT_NE(culler, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(culler) % 16, 0u);
    std::vector<int32_t> staticStorage(4);
    OcclusionKit::IndexList staticCasters;
    OcclusionKit::ConstructIndexList(staticCasters, staticStorage.data(), 0, 4);
    // Both gates are closed, yet objects 1 and 2 are expected: shadows are swept along the light
    // direction and do not follow the doorways.
    OcclusionKit::QueryStaticShadowCasters(blocks.query, culler, staticCasters, 0, 1);
    EXPECT_EQ(std::vector<int32_t>(staticStorage.begin(), staticStorage.begin() + staticCasters.size),
              (std::vector<int32_t>{0, 1, 2, 3}));
    std::vector<int32_t> dynamicStorage(3);
    OcclusionKit::IndexList dynamicCasters;
    OcclusionKit::ConstructIndexList(dynamicCasters, dynamicStorage.data(), 0, 3);
    OcclusionKit::QueryDynamicShadowCasters(blocks.query, culler, dynamicCasters, dynamicBoxes, 3);
    EXPECT_EQ(std::vector<int32_t>(dynamicStorage.begin(), dynamicStorage.begin() + dynamicCasters.size),
              (std::vector<int32_t>{0, 1, 2}));

    // With the light towards -x the shadows fall away from the camera's room.
    const float otherWay[3] = {-1, 0, 0};
    // Builds in the same block, which ends the use of the first culler. The caster lists are
    // reused without a reset, so the queries must replace their contents.
    culler = OcclusionKit::ConstructShadowCuller(block.data(), block.size(), data.get(), blocks.visibility, otherWay,
                                                 dynamicBoxes, 3, visibleDynamic);
    OcclusionKit::QueryStaticShadowCasters(blocks.query, culler, staticCasters, 0, 1);
    EXPECT_EQ(std::vector<int32_t>(staticStorage.begin(), staticStorage.begin() + staticCasters.size),
              (std::vector<int32_t>{0, 3}));
    OcclusionKit::QueryDynamicShadowCasters(blocks.query, culler, dynamicCasters, dynamicBoxes, 3);
    EXPECT_EQ(std::vector<int32_t>(dynamicStorage.begin(), dynamicStorage.begin() + dynamicCasters.size),
              (std::vector<int32_t>{1, 2}));
    // Too small a block: no culler.
    EXPECT_EQ(OcclusionKit::ConstructShadowCuller(block.data(), 8, data.get(), blocks.visibility, otherWay, dynamicBoxes,
                                                  3, visibleDynamic),
              nullptr);
}
TEST(OcclusionKitQueryTest, ALightDirectionOfAnyLengthSweepsAndNoDirectionKeepsEveryCaster)
{
    DataPtr data = Load(ThreeRooms().Build());
    QueryBlocks blocks(data.get());
    ASSERT_EQ(blocks.Run(CameraAt(0, 0, 0)), OcclusionKit::kStatusOk);
    // Not in the visible list, so this box can be kept only through its shadow or because there is
    // no direction to sweep along.
    const float dynamicBox[] = {19, -1, -1, 21, 1, 1};  // second room, its shadow falls towards -x
    OcclusionKit::IndexList noneVisible;
    // An empty list may have null storage when its capacity is 0.
    OcclusionKit::ConstructIndexList(noneVisible, nullptr, 0, 0);
    struct Direction
    {
        float towardLight[3];
        std::vector<int32_t> staticCasters;
        std::vector<int32_t> dynamicCasters;
    };
    const float nan = std::nanf("");
    // Squaring 3e38 overflows a float and squaring 1e-30 gives zero, so a plain length calculation
    // fails for both. The -3e38 row proves that a sweep really happens, as the other rows expect
    // the same lists that keeping everything would give.
    const Direction directions[] = {
        {{3e38F, 0, 0}, {0, 1, 2, 3}, {0}},    // towards +x, however long
        {{1e-30F, 0, 0}, {0, 1, 2, 3}, {0}},   // or short
        {{-3e38F, 0, 0}, {0, 3}, {}},          // towards -x: away from the camera's room
        {{0, 0, 0}, {0, 1, 2, 3}, {0}},        // no direction: anything may cast
        {{nan, 0, 0}, {0, 1, 2, 3}, {0}},
        {{INFINITY, 0, 0}, {0, 1, 2, 3}, {0}},
    };
    std::vector<uint8_t> block(OcclusionKit::kShadowCullerBlockSize);
    for (const Direction& direction : directions)
    {
        const OcclusionKit::ShadowCuller* culler =
            OcclusionKit::ConstructShadowCuller(block.data(), block.size(), data.get(), blocks.visibility,
                                                direction.towardLight, dynamicBox, 1, noneVisible);
        ASSERT_NE(culler, nullptr);
        std::vector<int32_t> storage(4);
        OcclusionKit::IndexList casters;
        OcclusionKit::ConstructIndexList(casters, storage.data(), 0, 4);
        OcclusionKit::QueryStaticShadowCasters(blocks.query, culler, casters, 0, 1);
        EXPECT_EQ(std::vector<int32_t>(storage.begin(), storage.begin() + casters.size), direction.staticCasters)
            << "light x " << direction.towardLight[0];
        // Uses the list that still holds the static casters; the expected result has only dynamic
        // indices, so the query has to start it afresh.
        OcclusionKit::QueryDynamicShadowCasters(blocks.query, culler, casters, dynamicBox, 1);
        EXPECT_EQ(std::vector<int32_t>(storage.begin(), storage.begin() + casters.size), direction.dynamicCasters)
            << "light x " << direction.towardLight[0];
    }
}
} // namespace
