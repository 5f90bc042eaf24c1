#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include "Platform/AudioKit/AudioKit.h"

// Where a sound's bytes come from: memory, a file region, or the caller's file
// callbacks. Read answers 0 when it filled the buffer, kAudioKitErrFileEndOfData
// when the data ended first, kAudioKitErrNotReady when the bytes have not
// arrived yet (the caller asks again), any other code on failure.
class AudioKitByteSource
{
public:
    virtual ~AudioKitByteSource() = default;
    virtual int Read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
    virtual int Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    // kUnknownSize when the source cannot tell.
    virtual uint64_t Size() const = 0;
    static constexpr uint64_t kUnknownSize = ~uint64_t(0);

    // Read that waits out kAudioKitErrNotReady (retrying every millisecond)
    // until the bytes come, the source ends, stop is raised or patienceMs pass.
    int ReadRetrying(void* buffer, uint32_t size, uint32_t* bytesRead, const std::atomic<bool>* stop, int patienceMs);
    // Moves forward by count bytes, by seeking or else by reading.
    int Skip(uint64_t count, const std::atomic<bool>* stop, int patienceMs);

    // Caps the time all later waits for bytes may take together, whatever
    // each one's patience: once totalMs have gone on waiting, a read of bytes
    // that have not arrived answers kAudioKitErrNotReady at once. A stream's
    // opening runs under such a cap, since its creator waits for it.
    void LimitWaits(int totalMs);
    void UnlimitWaits() { m_WaitsLimited = false; }

    // A file found shorter than the region it was opened on is noted once:
    // taken by the thread that reports it (any thread), and also raised in
    // notice (when set) so that the reporter knows to look.
    void SetCutShortNotice(std::atomic<bool>* notice) { m_CutShortNotice = notice; }
    bool TakeCutShort() { return m_CutShort.exchange(false); }
    // Whether the file was ever found cut short (the reading thread's).
    bool WasCutShort() const { return m_CutShortNoted; }

protected:
    using Clock = std::chrono::steady_clock;
    // When a wait that starts now with this patience gives up.
    Clock::time_point WaitDeadline(Clock::time_point start, int patienceMs) const;
    // Takes a wait that began at start off what the cap leaves.
    void ChargeWait(Clock::time_point start);
    void NoteCutShort();

private:
    std::atomic<bool> m_CutShort{false};
    bool m_CutShortNoted = false;
    std::atomic<bool>* m_CutShortNotice = nullptr;
    bool m_WaitsLimited = false;
    Clock::duration m_WaitLeft{};
};

// Bytes in memory, not owned.
class AudioKitMemoryByteSource final : public AudioKitByteSource
{
public:
    AudioKitMemoryByteSource(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
    int Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    int Seek(uint64_t position) override;
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// A region of a file: [offset, offset + length), length 0 = to the end.
class AudioKitFileByteSource final : public AudioKitByteSource
{
public:
    ~AudioKitFileByteSource() override;
    int Open(const char* path, uint64_t offset, uint64_t length);
    int Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    int Seek(uint64_t position) override;
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    FILE* m_File = nullptr;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};

// The caller's four file callbacks; the file starts at fileOffset.
class AudioKitCallbackByteSource final : public AudioKitByteSource
{
public:
    AudioKitCallbackByteSource(const AudioKitCreateSoundInfo& info, const char* name);
    ~AudioKitCallbackByteSource() override;
    int Open(const std::atomic<bool>* stop, int patienceMs);
    int Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    int Seek(uint64_t position) override;
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    AudioKitFileOpenCallback m_Open;
    AudioKitFileCloseCallback m_Close;
    AudioKitFileReadCallback m_Read;
    AudioKitFileSeekCallback m_Seek;
    const char* m_Name;
    uint64_t m_Offset;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    bool m_Opened = false;
    uint64_t m_Size = kUnknownSize;
    uint64_t m_Position = 0;
};
