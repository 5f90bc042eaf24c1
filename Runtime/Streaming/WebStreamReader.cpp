#include "Runtime/Streaming/WebStreamReader.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Streaming/LzmaBodyDecoder.h"
#include "Runtime/Streaming/WebArchiveDiskCacheStream.h"

namespace
{
constexpr auto kWaitStep = std::chrono::milliseconds(50);
constexpr char kDecompressionThreadError[] = "Couldn't start the decompression thread of the web stream.";
constexpr char kBytesAfterEndError[] = "Bytes fed to a web stream after its last ones are ignored.";

// Guards the list of open readers, the reference counts, the replacement of a
// reader's file stream and its error text; the per-frame update runs under it.
std::recursive_mutex& WebStreamMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<WebStreamReader*>& OpenReaders()
{
    static std::vector<WebStreamReader*> readers;
    return readers;
}

void Unlink(WebStreamReader* reader)
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    std::vector<WebStreamReader*>& readers = OpenReaders();
    readers.erase(std::remove(readers.begin(), readers.end(), reader), readers.end());
}

struct ChunkBufferPool
{
    // Pooled buffers go with the process when shutdown did not free them.
    ~ChunkBufferPool()
    {
        for (uint8_t* buffer : buffers)
            std::free(buffer);
    }
    std::mutex mutex;
    std::vector<uint8_t*> buffers;
};

ChunkBufferPool& Pool()
{
    static ChunkBufferPool pool;
    return pool;
}

void ReleaseChunkBuffer(std::atomic<int32_t>& chunksInFlight, uint8_t* buffer)
{
    chunksInFlight.fetch_sub(1);
    std::lock_guard<std::mutex> lock(Pool().mutex);
    if (Pool().buffers.size() >= WebStreamReader::kPooledChunkBuffers)
        std::free(buffer);
    else
        Pool().buffers.push_back(buffer);
}

} // namespace

WebStreamReader::WebStreamReader(const char* url, uint32_t version, uint32_t expectedCrc)
    : m_Url(url != nullptr ? url : ""), m_Version(version), m_ExpectedCrc(expectedCrc)
{
    // Unnamed, at the default stack size and the engine's normal priority
    // until the download hands over its own.
    m_Thread.Start(&WebStreamReader::DecompressionThreadEntry, this);
    // Nothing else takes the chunks: without the thread the download would
    // wait for ever on a full queue. The idle thread runs until it is stopped
    // or fed the last byte, so not running here means it never started.
    if (!m_Thread.IsRunning())
        Fail(kDecompressionThreadError);
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    OpenReaders().push_back(this);
}

WebStreamReader::~WebStreamReader()
{
    StopThread();
    m_FileStream.reset();
    for (const Chunk& chunk : m_Chunks)
        ReleaseChunkBuffer(m_ChunksInFlight, chunk.buffer);
    m_Chunks.clear();
    Unlink(this);
}

void WebStreamReader::StopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_ChunkMutex);
        m_Stop.store(true);
    }
    m_WorkArrived.notify_all();
    m_Thread.Join(kThreadJoinWait);
}

void WebStreamReader::AddReference()
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    ++m_ReferenceCount;
}

void WebStreamReader::Release()
{
    bool last = false;
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        last = --m_ReferenceCount <= 0;
    }
    // Destroyed outside the mutex: the thread may need it to end.
    if (last)
        delete this;
}

void WebStreamReader::ReturnChunkBuffer(uint8_t* buffer)
{
    ReleaseChunkBuffer(m_ChunksInFlight, buffer);
    {
        std::lock_guard<std::mutex> lock(m_ChunkMutex);
    }
    m_ChunkReturned.notify_all();
}

uint8_t* WebStreamReader::AcquireChunkBuffer()
{
    while (m_ChunksInFlight.fetch_add(1) + 1 > kMaxChunksInFlight)
    {
        m_ChunksInFlight.fetch_sub(1);
        if (m_Failed.load() || m_Stop.load())
            return nullptr;
        std::unique_lock<std::mutex> lock(m_ChunkMutex);
        m_ChunkReturned.wait_for(lock, kWaitStep, [this] {
            return m_ChunksInFlight.load() < kMaxChunksInFlight || m_Failed.load() || m_Stop.load();
        });
    }
    {
        std::lock_guard<std::mutex> lock(Pool().mutex);
        if (!Pool().buffers.empty())
        {
            uint8_t* buffer = Pool().buffers.back();
            Pool().buffers.pop_back();
            return buffer;
        }
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kChunkSize));
    if (buffer == nullptr)
        m_ChunksInFlight.fetch_sub(1);
    return buffer;
}

bool WebStreamReader::Feed(const uint8_t* bytes, size_t length, bool finished)
{
    // Once the last bytes were handed over the thread ends as soon as the
    // queue is empty: later bytes would fill the queue and the next chunk
    // would wait for room for ever. They are dropped (a failed reader drops
    // them below, as it always does).
    if (m_AllFed.load() && !m_Failed.load())
    {
        if (length == 0)
            return true;
        if (!m_LateBytesReported.exchange(true))
            ErrorString(kBytesAfterEndError);
        return false;
    }
    bool fedAll = true;
    while (length > 0)
    {
        Chunk chunk;
        {
            std::unique_lock<std::mutex> lock(m_ChunkMutex);
            if (!m_Chunks.empty() && m_Chunks.back().length < kChunkSize)
            {
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
        }
        if (chunk.buffer == nullptr)
        {
            chunk.buffer = AcquireChunkBuffer();
            if (chunk.buffer == nullptr)
            {
                fedAll = false;
                break;
            }
        }
        const size_t count = std::min(kChunkSize - chunk.length, length);
        std::memcpy(chunk.buffer + chunk.length, bytes, count);
        chunk.length += count;
        bytes += count;
        length -= count;
        {
            std::lock_guard<std::mutex> lock(m_ChunkMutex);
            m_Chunks.push_back(chunk);
        }
        if (chunk.length == kChunkSize)
            m_WorkArrived.notify_one();
    }
    if (finished)
    {
        {
            std::lock_guard<std::mutex> lock(m_ChunkMutex);
            m_AllFed.store(true);
        }
        m_WorkArrived.notify_one();
    }
    return fedAll;
}

void* WebStreamReader::DecompressionThreadEntry(void* reader)
{
    static_cast<WebStreamReader*>(reader)->DecompressionThread();
    return nullptr;
}

void WebStreamReader::DecompressionThread()
{
    while (!m_Stop.load())
    {
        const bool allFed = m_AllFed.load();
        bool ended = false;
        for (;;)
        {
            Chunk chunk;
            {
                std::lock_guard<std::mutex> lock(m_ChunkMutex);
                if (m_Chunks.empty())
                {
                    if (allFed)
                        ended = true;
                    break;
                }
                if (!allFed && m_Chunks.front().length < kChunkSize)
                    break;
                chunk = m_Chunks.front();
                m_Chunks.pop_front();
            }
            const bool healthy = ProcessChunk(chunk.buffer, chunk.length);
            ReturnChunkBuffer(chunk.buffer);
            if (!healthy)
                return;
            if (m_Stop.load())
                break;
        }
        if (ended)
        {
            if (m_FileStream != nullptr && !CheckLength())
                FinishFileStream();
            else if (m_FileStream == nullptr && !m_Failed.load())
                // Everything arrived but not a single body byte: the header
                // never came complete.
                Fail(kWebArchiveHeaderError);
            return;
        }
        if (m_Stop.load())
            break;
        std::unique_lock<std::mutex> lock(m_ChunkMutex);
        m_WorkArrived.wait_for(lock, kWaitStep, [this] {
            return m_Stop.load() || m_AllFed.load() || (!m_Chunks.empty() && m_Chunks.front().length == kChunkSize);
        });
    }
    if (m_FileStream != nullptr)
        m_FileStream->Discard();
}

bool WebStreamReader::ParseHeader(const uint8_t*& body, size_t& length)
{
    WebStreamHeader header;
    const WebStreamHeaderResult result = ParseWebStreamHeader(header, body, body + length);
    // A stored body's size is the complete size less the header: an archive
    // announcing less than its header (every version 1 one) cannot be read.
    const bool sizeConsistent = header.compressed || header.completeFileSize >= header.headerSize;
    if (result != kWebStreamHeaderParsed || !sizeConsistent || header.headerSize > length)
    {
        Fail(kWebArchiveHeaderError);
        m_Stop.store(true);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        m_Header = header;
    }
    body += header.headerSize;
    length -= header.headerSize;
    m_HeaderParsed.store(true);
    return true;
}

void WebStreamReader::CreateFileStream(bool allowDiskCache)
{
    std::string url;
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        url = m_Url;
    }
    const bool cached = allowDiskCache && !url.empty();
    const uint64_t storedSize = static_cast<uint64_t>(m_Header.completeFileSize) - m_Header.headerSize;
    std::unique_ptr<FileStream> stream;
    if (m_Header.compressed && cached)
        stream = std::make_unique<CompressedFileStreamDiskCache>(url, m_Version);
    else if (m_Header.compressed)
        stream = std::make_unique<CompressedFileStreamMemory>();
    else if (cached)
    {
        auto stored = std::make_unique<UncompressedFileStreamDiskCache>(url, m_Version);
        stored->SetExpectedSize(storedSize);
        stream = std::move(stored);
    }
    else
    {
        auto stored = std::make_unique<UncompressedFileStream>();
        stored->SetExpectedSize(storedSize);
        stream = std::move(stored);
    }
    stream->SetExpectedCrc(m_ExpectedCrc);
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    m_FileStream = std::move(stream);
}

bool WebStreamReader::ProcessChunk(const uint8_t* buffer, size_t length)
{
    if (!m_HeaderParsed.load() && !ParseHeader(buffer, length))
        return false;
    bool created = false;
    if (m_FileStream == nullptr)
    {
        CreateFileStream(true);
        created = true;
    }
    if (length == 0)
        return true;
    m_FileStream->Feed(buffer, length);
    if (!m_FileStream->HasError())
        return true;
    bool cached = false;
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        cached = !m_Url.empty();
    }
    if (created && cached)
    {
        // The cache could not take the first chunk: the download goes on in
        // memory, and any earlier cached copy goes.
        m_FileStream->Discard();
        {
            std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
            m_FileStream.reset();
            m_Url.clear();
        }
        CreateFileStream(false);
        m_FileStream->Feed(buffer, length);
        if (!m_FileStream->HasError())
            return true;
    }
    Fail(m_FileStream->ErrorText());
    m_FileStream->Discard();
    return false;
}

bool WebStreamReader::CheckLength()
{
    // A compressed body that ended before its LZMA header never told its size.
    const bool lengthMatches =
        m_FileStream->TotalSizeKnown() && m_FileStream->AvailableSize() == m_FileStream->TotalSize();
    // A level asking for more than the whole body would never become
    // available, and the download would wait for it forever.
    if ((lengthMatches && WebArchiveLevelsAvailable(m_Header, m_FileStream->TotalSize()) == m_Header.levels.size()) ||
        m_Failed.load())
        return false;
    Fail(kWebArchiveBadLength);
    m_Done.store(true);
    m_FileStream->Discard();
    return true;
}

void WebStreamReader::FinishFileStream()
{
    m_FileStream->Finish();
    if (m_FileStream->HasError())
        Fail(m_FileStream->ErrorText());
    m_Done.store(true);
}

void WebStreamReader::Fail(const std::string& text)
{
    std::string url;
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        if (m_Failed.load())
            return;
        m_ErrorText = text;
        url = m_Url;
        m_Failed.store(true);
    }
    ErrorString(url.empty() ? text : text + " URL: " + UrlWithoutCredentials(url));
}

bool WebStreamReader::IsReady()
{
    if (m_Failed.load())
        return true;
    if (m_ExpectedCrc != 0 && !m_Done.load())
        return false;
    return m_Ready.load();
}

void WebStreamReader::Complete()
{
    m_Thread.Join(kThreadJoinWait);
    UpdateOnMainThread();
}

uint64_t WebStreamReader::AnnouncedSize() const
{
    if (!m_HeaderParsed.load())
        return 0;
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    return m_Header.completeFileSize;
}

std::string WebStreamReader::ErrorText() const
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    return m_ErrorText;
}

const FileStream* WebStreamReader::GetFileStream() const
{
    // Under the mutex the thread sets the stream with.
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    return m_FileStream.get();
}

std::string WebStreamReader::CacheLocation() const
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    return m_Url;
}

void WebStreamReader::UpdateOnMainThread()
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    if (m_Failed.load() || m_FileStream == nullptr)
        return;
    const int32_t levelCount = static_cast<int32_t>(m_Header.levels.size());
    int32_t available = m_LevelsAvailable.load();
    if (available >= levelCount)
    {
        // A table without levels asks for nothing: ready once the data is in.
        if (levelCount == 0 && m_Done.load())
        {
            m_Ready.store(true);
            Unlink(this);
        }
        return;
    }
    const int32_t before = available;
    const uint64_t availableSize = m_FileStream->AvailableSize();
    while (available < levelCount && availableSize >= m_Header.levels[available].second)
        ++available;
    if (available == before)
        return;
    switch (m_FileStream->GetStorageKind())
    {
    case FileStream::kCompressedMemory:
    case FileStream::kUncompressedMemory:
        if (!m_FileStream->ReadDirectoryFromBlocks(true))
            return;
        break;
    case FileStream::kCompressedDiskCache:
    case FileStream::kUncompressedDiskCache:
        // A cached download's levels count once its files are in place.
        if (!m_Done.load())
            return;
        break;
    }
    m_LevelsAvailable.store(available);
    m_Ready.store(static_cast<uint32_t>(available) >= m_Header.levelsRequired);
    if (available >= levelCount)
        Unlink(this);
}

size_t OpenWebStreamCount()
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    return OpenReaders().size();
}

void UpdateWebStreams()
{
    std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
    // A copy: an update may take its reader out of the list.
    const std::vector<WebStreamReader*> readers = OpenReaders();
    for (WebStreamReader* reader : readers)
        reader->UpdateOnMainThread();
}

void ShutdownWebStreams()
{
    std::vector<WebStreamReader*> readers;
    {
        std::lock_guard<std::recursive_mutex> lock(WebStreamMutex());
        readers.swap(OpenReaders());
    }
    // Not under the mutex: a thread may need it to end.
    for (WebStreamReader* reader : readers)
        reader->StopThread();
    {
        std::lock_guard<std::mutex> lock(Pool().mutex);
        for (uint8_t* buffer : Pool().buffers)
            std::free(buffer);
        Pool().buffers.clear();
    }
    LzmaBodyDecoder::FreeSharedDictionary();
}
