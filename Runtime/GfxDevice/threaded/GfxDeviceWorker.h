#pragma once
#include <atomic>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

class GfxThreadableDevice;
class ThreadedDisplayList;
class VBO;

// The render thread of a threaded device client: it takes the real device's
// context, replays the client's command stream on the real device until the
// client's shutdown command, and answers each synchronous command with one
// signal of its reply semaphore.
class GfxDeviceWorker
{
public:
    GfxDeviceWorker(GfxThreadableDevice& device, CommandStreamBuffer& stream);
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void Start();
    // After the shutdown command was answered.
    void Join();
    void WaitForReply() { m_Reply.WaitForSignal(); }
    // Until a present that asked for a signal has run.
    void WaitPresented() { m_Presented.WaitForSignal(); }
    int GetPresentSignals() const { return m_PresentSignals.load(std::memory_order_acquire); }
    // How many CPU fence commands the worker has executed.
    uint32_t GetReachedFence() const { return m_ReachedFence.load(std::memory_order_acquire); }
    const Thread& GetThread() const { return m_Thread; }
    // True on this worker's own thread (where the real device is current).
    bool IsCurrentThread() const;
    // The device's counters as the last statistics hook published them.
    void CopyStats(GfxDeviceStats& out) const;

    // Replays commands from the reader until the shutdown command (true) or
    // the end of a recorded list (false).
    bool RunCommands(GfxCommandReader& reader);
    // Plays a recorded list on the calling thread, on the worker's device.
    void PlayDisplayList(const ThreadedDisplayList& list);

private:
    static void* ThreadEntry(void* self);
    // False for the shutdown command.
    bool RunCommand(GfxCommandReader& reader, uint32_t id);

    // The device's shader binding, from a shaders command's record and the
    // values that follow it.
    void RunSetShaders(GfxCommandReader& reader);
    // The real buffer in a buffer's slot (null before it was made).
    static VBO* SlotBuffer(uint64_t slot);
    // A client surface record from its address in a command.
    static struct RenderSurfaceBase* SurfaceRecord(uint64_t address);
    void ReleasePlayedLists();
    // CPU skinning of the skin commands, on the worker's own job group.
    void BeginSkinning(int count);
    void SkinMesh(GfxCommandReader& reader);
    void EndSkinning();

    GfxThreadableDevice& m_Device;
    CommandStreamBuffer& m_Stream;
    Thread m_Thread;
    Semaphore m_Reply;
    Semaphore m_Presented;
    std::atomic<int> m_PresentSignals{0};
    // Read by the client's fence waits on another thread.
    std::atomic<uint32_t> m_ReachedFence{0};
    uint32_t m_LastCommand = 0;
    std::vector<std::unique_ptr<CommandStreamBuffer>> m_ListStreams;
    // Lists played since the last release of read room, with the number of
    // references their calls hold.
    std::vector<std::pair<ThreadedDisplayList*, int>> m_PlayedLists;
    size_t m_ListDepth = 0;
    int m_ReleasesSinceListRelease = 0;
    // Running skin jobs read their records: a deque does not move them
    // when it grows past the announced count.
    std::deque<SkinMeshRecord> m_QueuedSkins;
    std::vector<VBO*> m_MappedSkinBuffers;
    int m_SkinGroup = -1;
    int m_SkinJobsLeft = 0;
    std::vector<uint8_t> m_Scratch;
    // Written by the statistics hook on the render thread, read by the
    // client's thread.
    mutable std::mutex m_StatsLock;
    GfxDeviceStats m_StatsCopy;
    // The reader's stall total when the frame's statistics began: waiting
    // for commands is not render work.
    double m_StallAtFrameStart = 0.0;
    std::vector<uint8_t> m_IndexScratch;
};
