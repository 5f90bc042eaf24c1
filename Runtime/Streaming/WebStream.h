#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The reader of a streamed web archive that a download feeds while it
// arrives. The download probes its first bytes, creates the reader once they
// hold a complete archive header, hands it every further byte, and then asks
// it whether it is ready, what went wrong and how large the archive is.
class WebStream
{
public:
    enum ProbeResult
    {
        kProbeComplete = 0,    // the bytes hold a complete archive header
        kProbeNeedMore = 1,    // too few bytes to tell
        kProbeNotArchive = 2,  // not a streamed archive
    };

    static ProbeResult ProbeHeader(const uint8_t* bytes, size_t length);
    // The reader parses an archive's header from its first chunk alone, of
    // this many bytes: a header still incomplete past it makes a reader
    // that fails.
    static constexpr size_t kHeaderChunkBytes = 131072;
    // A new reader with no reference yet (its creator adds its own);
    // `cacheUrl` null when the download is not cached. Null when no reader
    // can be made.
    static WebStream* Create(const char* cacheUrl, uint32_t version, uint32_t crc);

    virtual void AddReference() = 0;
    // The last release destroys the reader.
    virtual void Release() = 0;
    // The bytes received since the last call; `finished` with the last ones.
    // False when the reader dropped them: once it failed or its thread was
    // stopped, and for bytes fed after the last ones (logged once).
    virtual bool Feed(const uint8_t* bytes, size_t length, bool finished) = 0;
    // Failed, or all announced data is available.
    virtual bool IsReady() = 0;
    // Ends the decompression thread and integrates what was decompressed.
    virtual void Complete() = 0;
    virtual bool HeaderParsed() const = 0;
    // The archive's complete size as its header announces it.
    virtual uint64_t AnnouncedSize() const = 0;
    virtual bool HasFailed() const = 0;
    virtual std::string ErrorText() const = 0;
    // Empty when the reader does not cache.
    virtual std::string CacheLocation() const = 0;
    // Priority of the decompression thread (thread priorities 0-4).
    virtual void SetThreadPriority(int32_t priority) = 0;

protected:
    virtual ~WebStream() = default;
};

// Makes the readers in place of the engine's own (tests install stand-ins).
class WebStreamFactory
{
public:
    virtual WebStream::ProbeResult Probe(const uint8_t* bytes, size_t length) = 0;
    virtual WebStream* Create(const char* cacheUrl, uint32_t version, uint32_t crc) = 0;

protected:
    ~WebStreamFactory() = default;
};

// Null takes it away again (the engine's own reader serves then). The
// factory must outlive its use.
void SetWebStreamFactory(WebStreamFactory* factory);

// Counts the levels available of every open reader; once per frame from the
// player loop, before the preload manager's update.
void UpdateWebStreams();
// Stops every open reader's decompression thread and frees the pooled chunk
// buffers and the shared dictionary: at shutdown.
void ShutdownWebStreams();
