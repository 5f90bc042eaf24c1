// The OpenGL ES 3.0 buffer pool over a real ES 3.0 context: reuse by kind
// and size, the wait while the GPU may read, idle reaping, and the GL calls
// each buffer operation issues.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"

using GLES30TestSupport::GLES30CallLog;

namespace
{
// Gives each test its own pool on a live context, already at frame 2. Tests that need the
// two-frame wait move on to a later frame themselves.
class DataBufferPoolGLES30Test : public TestSupport::GLES3ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES3ContextTest::SetUp();
        // Past the first two frames a never-used buffer (use frame 0) is free at once.
        AdvanceTo(2);
    }
    void TearDown() override
    {
        // The pool goes first, while the context that its GL buffers belong to still exists.
        m_Pool.reset();
        TestSupport::GLES3ContextTest::TearDown();
    }

    // A free buffer of the kind and size, made through the pool.
    DataBufferGLES30* FreeBuffer(int size, int kind = kDataBufferArrayDynamic)
    {
        // Acquire may hand back a buffer that is already free, so two calls yield two buffers only
        // if the first does not suit the second request.
        DataBufferGLES30* buffer = m_Pool->Acquire(size, kind);
        buffer->Release();
        return buffer;
    }
    // Runs EndFrame once per step, so pending buffers move on and reaps happen on the way,
    // including the one at the target frame. It does nothing if the frame has already been
    // reached.
    void AdvanceTo(uint32_t frame)
    {
        while (m_Pool->GetFrame() < frame)
            m_Pool->EndFrame();
    }

    std::unique_ptr<DataBufferPoolGLES30> m_Pool = std::make_unique<DataBufferPoolGLES30>();
};
} // namespace

TEST_F(DataBufferPoolGLES30Test, AcquireTakesTheSmallestFreeBufferUnderTwiceTheRequest)
{
    struct Case
    {
        std::vector<int> free;
        int expected; // size of the reused buffer, 0: a new one
    };
    // For a request of 1000 the size must be at least 1000 and below 2000: 1500 wins over 800 and
    // 3000, 2000 is just too large, 1999 just fits. Sizes within a case must ascend, because
    // FreeBuffer itself goes through Acquire: after 2500, a request for 1999 would reuse that
    // buffer instead of making a second.
    const Case cases[] = {{{800, 1500, 3000}, 1500}, {{800, 2000}, 0}, {{1000}, 1000}, {{1999, 2500}, 1999}};
    for (const Case& c : cases)
    {
        // A fresh pool keeps buffers of the previous case out of the search, but its frame count
        // starts over, hence the second AdvanceTo.
        m_Pool = std::make_unique<DataBufferPoolGLES30>();
        AdvanceTo(2);
        std::vector<DataBufferGLES30*> made;
        for (int size : c.free)
            made.push_back(FreeBuffer(size));
        // Another kind's buffer of the right size is not taken.
        FreeBuffer(1000, kDataBufferElementDynamic);
        DataBufferGLES30* got = m_Pool->Acquire(1000, kDataBufferArrayDynamic);
        if (c.expected == 0)
        {
            EXPECT_EQ(std::find(made.begin(), made.end(), got), made.end());
            EXPECT_EQ(got->GetSize(), 1000);
            // Acquire only creates the GL name; memory comes with the first Upload, Reserve or
            // Allocate.
            EXPECT_FALSE(got->HasStorage());
        }
        else
        {
            EXPECT_EQ(got->GetSize(), c.expected);
            // Reuse takes the buffer off the free list: of 800, 1500 and 3000, two remain.
            EXPECT_EQ(m_Pool->FreeCount(kDataBufferArrayDynamic), c.free.size() - 1);
        }
        EXPECT_EQ(got->GetKind(), kDataBufferArrayDynamic);
        got->Release();
    }
}

TEST_F(DataBufferPoolGLES30Test, ABufferUsedInTheLastTwoFramesWaitsBeforeItIsReused)
{
    AdvanceTo(10);
    DataBufferGLES30* buffer = m_Pool->Acquire(256, kDataBufferArrayStatic);
    // Records frame 10 as the last use. At 11 the distance is 1 and Release must wait; at 12 it is
    // 2 and the buffer is free.
    buffer->MarkUsed();
    m_Pool->EndFrame(); // 11
    EXPECT_TRUE(buffer->UsedRecently());
    buffer->Release();
    EXPECT_TRUE(m_Pool->IsPending(buffer));
    EXPECT_NE(m_Pool->Acquire(256, kDataBufferArrayStatic), buffer) << "a pending buffer is never handed out";
    m_Pool->EndFrame(); // 12
    EXPECT_FALSE(m_Pool->IsPending(buffer));
    EXPECT_TRUE(m_Pool->IsFree(buffer));
    // The buffer acquired while this one was pending was never released, so this is the only free
    // one that can match.
    EXPECT_EQ(m_Pool->Acquire(256, kDataBufferArrayStatic), buffer);
}

TEST_F(DataBufferPoolGLES30Test, ANeverUsedBufferGoesStraightToTheFreeList)
{
    AdvanceTo(5);
    // The use frame is still 0, five frames back, so Release skips the pending list.
    DataBufferGLES30* buffer = FreeBuffer(64, kDataBufferUniformDynamic);
    EXPECT_EQ(m_Pool->PendingCount(), 0u);
    EXPECT_TRUE(m_Pool->IsFree(buffer));
}

// The score adds the frames since last use, counted from 0 for a never-used buffer, to an amount
// that grows with size. The large buffer reaches 60 at frame 10 and goes; the small one has about
// 50.17 at frame 50 and stays, then passes 60 at frame 60 and goes.
TEST_F(DataBufferPoolGLES30Test, IdleBuffersAreReapedSoonerTheLargerTheyAre)
{
    DataBufferGLES30* small = FreeBuffer(1000);
    FreeBuffer(1000000, kDataBufferArrayStatic);
    // Started after both buffers exist, and gone before TearDown, so it counts only deletions made
    // by the reaps.
    GLES30CallLog log;
    AdvanceTo(10);
    EXPECT_EQ(m_Pool->FreeCount(kDataBufferArrayStatic), 0u) << "1,000,000 bytes score 10 + 50 at the reap at 10";
    EXPECT_EQ(log.Count("DeleteBuffers"), 1);
    AdvanceTo(50);
    EXPECT_TRUE(m_Pool->IsFree(small)) << "1000 bytes score about 50.17 at 50";
    AdvanceTo(59);
    EXPECT_TRUE(m_Pool->IsFree(small)) << "only every 10th frame reaps";
    AdvanceTo(60);
    // This reap deletes the buffer behind small, so the test checks the list's count and no longer
    // uses the pointer.
    EXPECT_EQ(m_Pool->FreeCount(kDataBufferArrayDynamic), 0u);
    EXPECT_EQ(log.Count("DeleteBuffers"), 2);
}

TEST_F(DataBufferPoolGLES30Test, UploadOfTheWholeSizeIsOneBufferDataAndAPartialOneAllocatesFirst)
{
    const std::vector<uint8_t> bytes(128, 7);
    GLES30CallLog log;
    DataBufferGLES30* whole = m_Pool->Acquire(128, kDataBufferArrayDynamic);
    // Drops the GenBuffers call made by Acquire.
    log.Clear();
    whole->Upload(0, 128, bytes.data());
    ASSERT_EQ(log.Named("BufferData").size(), 1u);
    EXPECT_EQ(log.Named("BufferData")[0].args, (std::vector<long long>{GL_ARRAY_BUFFER, 128, 1, GL_DYNAMIC_DRAW}));
    EXPECT_EQ(log.Count("BufferSubData"), 0);
    // The pool is at frame 2, yet the update frame stays 0: replacing the whole contents does not
    // set it, while the partial upload below records frame 3.
    EXPECT_EQ(whole->GetUpdateFrame(), 0u);

    AdvanceTo(3);
    DataBufferGLES30* partial = m_Pool->Acquire(128, kDataBufferElementStatic);
    log.Clear();
    // Bytes 16 to 47 of a buffer without storage: BufferSubData can only write into existing
    // storage, so all 128 bytes are allocated with null data first.
    partial->Upload(16, 32, bytes.data());
    ASSERT_EQ(log.Named("BufferData").size(), 1u);
    EXPECT_EQ(log.Named("BufferData")[0].args,
              (std::vector<long long>{GL_ELEMENT_ARRAY_BUFFER, 128, 0, GL_STATIC_DRAW}));
    ASSERT_EQ(log.Named("BufferSubData").size(), 1u);
    EXPECT_EQ(log.Named("BufferSubData")[0].args, (std::vector<long long>{GL_ELEMENT_ARRAY_BUFFER, 16, 32}));
    EXPECT_EQ(partial->GetUpdateFrame(), 3u);

    // The bytes really are in the buffer.
    GLESFunctions& gl = GetGL();
    gl.BindBuffer(GL_ARRAY_BUFFER, whole->GetName());
    auto* mapped = static_cast<const uint8_t*>(gl.MapBufferRange(GL_ARRAY_BUFFER, 0, 128, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 7);
    EXPECT_EQ(mapped[127], 7);
    gl.UnmapBuffer(GL_ARRAY_BUFFER);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    whole->Release();
    partial->Release();
}

TEST_F(DataBufferPoolGLES30Test, StorageIsRecordedAsGpuMemoryUnderTheBufferKey)
{
    DataBufferGLES30* buffer = m_Pool->Acquire(512, kDataBufferArrayStatic);
    // The tracking key is the GL name with its top two bits set, so name 5 is tracked as
    // 0xC0000005.
    const void* key = reinterpret_cast<const void*>(static_cast<uintptr_t>(buffer->GetName() | 0xC0000000U));
    GpuAllocationInfo info{};
    EXPECT_FALSE(FindTrackedGpuAllocation(key, info));
    buffer->Reserve(512);
    ASSERT_TRUE(FindTrackedGpuAllocation(key, info));
    EXPECT_EQ(info.size, 512u);
    buffer->Reserve(256);
    EXPECT_EQ(buffer->GetSize(), 512) << "Reserve never shrinks";
    // The new size replaces the old record under the same key: 2048, not 512 + 2048.
    buffer->Allocate(2048, nullptr);
    ASSERT_TRUE(FindTrackedGpuAllocation(key, info));
    EXPECT_EQ(info.size, 2048u);
    delete buffer;
    EXPECT_FALSE(FindTrackedGpuAllocation(key, info));
}

TEST_F(DataBufferPoolGLES30Test, ForgetDropsEveryBufferWithoutDeletingAnyGLBuffer)
{
    FreeBuffer(100);
    FreeBuffer(200, kDataBufferTransformFeedback);
    DataBufferGLES30* pending = m_Pool->Acquire(300, kDataBufferUniformStatic);
    // Used in the current frame, so Release puts it on the pending list; Forget is thus tested on
    // both lists.
    pending->MarkUsed();
    pending->Release();
    ASSERT_EQ(m_Pool->PendingCount(), 1u);
    const uint32_t frame = m_Pool->GetFrame();
    GLES30CallLog log;
    m_Pool->Forget();
    EXPECT_EQ(log.Count("DeleteBuffers"), 0);
    EXPECT_EQ(m_Pool->PendingCount(), 0u);
    for (int kind = 0; kind < kDataBufferKindCount; ++kind)
        EXPECT_EQ(m_Pool->FreeCount(kind), 0u);
    // Only the lists are emptied; the frame count carries on.
    EXPECT_EQ(m_Pool->GetFrame(), frame);
}

TEST_F(DataBufferPoolGLES30Test, KindsMapToTheirTargetsAndAnInvalidKindIsReported)
{
    // Both tables are indexed by kind, so their order must follow the kind constants, and a new
    // kind needs an entry in each.
    const unsigned targets[] = {GL_ARRAY_BUFFER,         GL_ARRAY_BUFFER,          GL_TRANSFORM_FEEDBACK_BUFFER,
                                GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER,  GL_UNIFORM_BUFFER,
                                GL_UNIFORM_BUFFER};
    const unsigned usages[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW,
                               GL_DYNAMIC_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW};
    for (int kind = 0; kind < kDataBufferKindCount; ++kind)
    {
        DataBufferGLES30 buffer(*m_Pool, 16, kind);
        EXPECT_EQ(buffer.GetTarget(), targets[kind]) << kind;
        EXPECT_EQ(buffer.GetUsage(), usages[kind]) << kind;
        EXPECT_NE(buffer.GetName(), 0u);
    }
    // Has to exist before the invalid buffer is built, so that both messages are caught. Kind 9
    // falls back to the copy-write target and dynamic usage.
    TestSupport::LogCapture capture;
    DataBufferGLES30 invalid(*m_Pool, 16, 9);
    EXPECT_EQ(invalid.GetTarget(), static_cast<unsigned>(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(invalid.GetUsage(), static_cast<unsigned>(GL_DYNAMIC_DRAW));
    EXPECT_TRUE(capture.ConsoleContains("ERROR: Invalid DataBufferGLES30 binding: 9"));
    EXPECT_TRUE(capture.ConsoleContains("ERROR: Invalid DataBufferGLES30 usage: 9"));
}
