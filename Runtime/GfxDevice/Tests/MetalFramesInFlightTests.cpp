// Frames the GPU has not finished: what is drawn after the shell took a
// frame's command buffer, and a device that goes while its frames are still
// in flight. The queue's completions are held, as a GPU that is behind would
// hold them, and the recording layer reports any memory a committed frame
// reads that the CPU rewrote before the frame completed.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"

namespace
{
class MetalFramesInFlightTest : public MetalDeviceTest
{
protected:
    // One immediate triangle whose vertices carry the value (a draw through
    // the dynamic vertex ring and the constant ring).
    void DrawFlightTriangle(float value)
    {
        m_Device->ImmediateBegin(kPrimitiveTriangles);
        for (int corner = 0; corner < 3; ++corner)
            m_Device->ImmediateVertex(value, static_cast<float>(corner), 0.0F);
        m_Device->ImmediateEnd();
    }

    DynamicMetalVBO& FlightDynamic() { return static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO()); }

    size_t FlightDrawsInBuffer()
    {
        size_t draws = 0;
        for (const MetalRecordedPass* pass : CurrentPasses())
            draws += pass->CallsOf(MetalCallKind::DrawPrimitives).size();
        return draws;
    }
};

constexpr uint64_t kFlightTriangleBytes = 3 * sizeof(MetalImmediateVertex);
} // namespace

// Drawn between frames, the engine's way (BeginFrame first, as a blit from a
// script does) or with no frame begun at all: nothing is written into the
// rings of the frame the GPU may still be reading. The work goes into the
// next frame's rings, and the next frame goes on after it in the same
// command buffer without writing over it.
TEST_F(MetalFramesInFlightTest, WorkDrawnBetweenFramesLeavesTheCommittedFramesRings)
{
    for (bool beginsFrame : {true, false})
    {
        SCOPED_TRACE(beginsFrame ? "after BeginFrame" : "with no frame begun");
        MetalClearRingReuseFaults();
        m_Queue->SetCompletionsHeld(true);
        const int first = beginsFrame ? 1 : 5;
        StartFrame(first);
        DrawFlightTriangle(1.0F);
        MTLBuffer* committedVertices = FlightDynamic().CurrentVertexRing()->buffer;
        MTLBuffer* committedConstants = m_Device->GetConstantBuffers().CurrentBuffer();
        ASSERT_NE(EndFrame(first), nullptr);

        if (beginsFrame)
        {
            m_Device->BeginFrame();
        }
        DrawFlightTriangle(2.0F);
        const MetalFrameRing& ring = *FlightDynamic().CurrentVertexRing();
        MTLBuffer* betweenVertices = ring.buffer;
        EXPECT_NE(ring.buffer, committedVertices) << "the committed frame's vertex ring is not written";
        EXPECT_NE(m_Device->GetConstantBuffers().CurrentBuffer(), committedConstants)
            << "nor its constant buffer";
        ASSERT_GE(ring.offset, MetalPaddedLength(kFlightTriangleBytes));
        const uint64_t betweenOffset = ring.offset - MetalPaddedLength(kFlightTriangleBytes);
        const uint8_t* between = MetalBufferContents(ring.buffer, betweenOffset);
        const std::vector<uint8_t> drawnBetween(between, between + kFlightTriangleBytes);
        if (beginsFrame)
        {
            EXPECT_EQ(FlightDrawsInBuffer(), 1u) << "recorded in the command buffer BeginFrame opened";
            m_Device->EndFrame();
        }

        StartFrame(first + 1);
        DrawFlightTriangle(3.0F);
        EXPECT_EQ(FlightDynamic().CurrentVertexRing()->buffer, betweenVertices)
            << "the frame goes on in the rings the work opened for it: no new buffer";
        if (beginsFrame)
        {
            EXPECT_EQ(FlightDrawsInBuffer(), 2u) << "the frame goes on in that command buffer";
            EXPECT_EQ(std::memcmp(between, drawnBetween.data(), drawnBetween.size()), 0)
                << "the frame drew after the work, not over it";
        }
        ASSERT_NE(EndFrame(first + 1), nullptr);
        ASSERT_TRUE(m_Queue->CompleteOneHeld()) << "the first frame";
        for (int frame = first + 2; frame <= first + 3; ++frame)
        {
            StartFrame(frame);
            DrawFlightTriangle(static_cast<float>(frame));
            EndFrame(frame);
        }
        m_Queue->SetCompletionsHeld(false);
        ReleaseCommitted();
        EXPECT_TRUE(MetalRingReuseFaults().empty()) << "no frame read memory rewritten before it completed";
    }
}

// Frame numbers start again with a new device. A device that goes while the
// GPU is behind waits for its frames first: a late report of its frame 1
// would otherwise pass for the next device's frame 1, whose rings would be
// written again while that frame is still read.
TEST_F(MetalFramesInFlightTest, ADeviceThatGoesWaitsForItsFramesBeforeTheNextOneCountsFrames)
{
    m_Queue->SetCompletionsHeld(true);
    for (int frame = 1; frame <= 3; ++frame)
    {
        StartFrame(frame);
        DrawFlightTriangle(static_cast<float>(frame));
        EndFrame(frame);
    }
    // The GPU completes the old device's frames once the device waits for
    // them (it commits a buffer of its own to wait on), or else only once the
    // next device exists.
    std::atomic<bool> created{false};
    const uint32_t made = m_Queue->CommandBuffersMade();
    std::thread gpu([this, &created, made] {
        while (!created.load() && m_Queue->CommandBuffersMade() == made)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        do
        {
            while (m_Queue->CompleteOneHeld())
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (!created.load());
    });
    m_Device.reset();
    SetActiveGfxDevice(nullptr);
    m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0)));
    SetActiveGfxDevice(m_Device.get());
    created.store(true);
    gpu.join();
    ASSERT_NE(m_Device, nullptr);

    std::vector<MTLBuffer*> ringOfFrame;
    for (int frame = 1; frame <= 4; ++frame)
    {
        StartFrame(frame);
        DrawFlightTriangle(static_cast<float>(10 * frame));
        ringOfFrame.push_back(FlightDynamic().CurrentVertexRing()->buffer);
        EndFrame(frame);
    }
    EXPECT_NE(ringOfFrame[3], ringOfFrame[0]) << "the new device's frame 1 has not completed: a new buffer";
    m_Queue->SetCompletionsHeld(false);
    ReleaseCommitted();
    EXPECT_TRUE(MetalRingReuseFaults().empty()) << "no frame read memory rewritten before it completed";
}
