#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include "Runtime/Core/Threads.h"
#include "Runtime/Streaming/WebArchiveFileStream.h"
#include "Runtime/Streaming/WebArchiveFormat.h"
#include "Runtime/Streaming/WebStream.h"

// The reader of one streamed web archive while it downloads. The download
// queues the bytes in chunks on the main thread; a decompression thread of
// the reader's own parses the header, creates the file stream that suits the
// archive and feeds it chunk by chunk. Once per frame the main thread counts
// the levels available.
class WebStreamReader : public WebStream
{
public:
    static constexpr size_t kChunkSize = kHeaderChunkBytes;
    static constexpr int32_t kMaxChunksInFlight = 9;
    static constexpr uint32_t kPooledChunkBuffers = 4;

    // `url` null or empty when the download is not cached.
    WebStreamReader(const char* url, uint32_t version, uint32_t expectedCrc);

    void AddReference() override;
    void Release() override;
    bool Feed(const uint8_t* bytes, size_t length, bool finished) override;
    // Done for the download: failed, or the required levels are available
    // (and, with a CRC to check, the body is finished).
    bool IsReady() override;
    void Complete() override;
    bool HeaderParsed() const override { return m_HeaderParsed.load(); }
    uint64_t AnnouncedSize() const override;
    bool HasFailed() const override { return m_Failed.load(); }
    std::string ErrorText() const override;
    std::string CacheLocation() const override;
    // Changes the decompression thread's priority while it runs; an ended
    // thread keeps the one it had.
    void SetThreadPriority(int32_t priority) override { m_Thread.ChangePriority(priority); }
    // Main thread only, like SetThreadPriority.
    int32_t GetThreadPriority() const { return m_Thread.GetPriority(); }

    void UpdateOnMainThread();
    // Asks the decompression thread to end, discarding the body, and waits for it.
    void StopThread();
    int32_t LevelsAvailable() const { return m_LevelsAvailable.load(); }
    bool IsFinished() const { return m_Done.load(); }
    // The file stream, for reading entries once done; null before the first
    // chunk. While the thread runs only its sizes may be read: the thread
    // creates it, and replaces it when the cache refuses the first chunk.
    const FileStream* GetFileStream() const;

protected:
    ~WebStreamReader() override;

private:
    struct Chunk
    {
        size_t length = 0;
        uint8_t* buffer = nullptr;
    };

    uint8_t* AcquireChunkBuffer();
    void ReturnChunkBuffer(uint8_t* buffer);
    static void* DecompressionThreadEntry(void* reader);
    void DecompressionThread();
    bool ProcessChunk(const uint8_t* buffer, size_t length);
    bool ParseHeader(const uint8_t*& body, size_t& length);
    void CreateFileStream(bool allowDiskCache);
    bool CheckLength();
    void FinishFileStream();
    void Fail(const std::string& text);

    std::atomic<int32_t> m_ChunksInFlight{0};
    std::string m_Url;
    uint32_t m_Version = 0;
    std::atomic<int32_t> m_LevelsAvailable{0};
    int32_t m_ReferenceCount = 0;
    uint32_t m_ExpectedCrc = 0;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_AllFed{false};
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
    // Bytes fed after the last ones are reported once.
    std::atomic<bool> m_LateBytesReported{false};
    std::string m_ErrorText;
    WebStreamHeader m_Header;
    Thread m_Thread;
    std::unique_ptr<FileStream> m_FileStream;
    std::deque<Chunk> m_Chunks;
    std::mutex m_ChunkMutex;
    // Wake the decompression thread when work arrives, and the feeding side
    // when a chunk is given back; both also wake after the wait step.
    std::condition_variable m_WorkArrived;
    std::condition_variable m_ChunkReturned;
};

// How many readers are open (in the per-frame list).
size_t OpenWebStreamCount();
