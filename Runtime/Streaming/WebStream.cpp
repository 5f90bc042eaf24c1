/*
 * Sends the probing and creation of web streams to the installed factory or, when there is none,
 * to ParseWebStreamHeader and WebStreamReader. The factory pointer is not owned and is looked up
 * anew at each call.
 */
#include "Runtime/Streaming/WebStream.h"
#include "Runtime/Streaming/WebArchiveFormat.h"
#include "Runtime/Streaming/WebStreamReader.h"

namespace
{
WebStreamFactory* s_Factory = nullptr;
} // namespace

void SetWebStreamFactory(WebStreamFactory* factory)
{
    s_Factory = factory;
}

WebStream::ProbeResult WebStream::ProbeHeader(const uint8_t* bytes, size_t length)
{
    if (s_Factory != nullptr)
        return s_Factory->Probe(bytes, length);
    // Only the outcome leaves this function; the reader parses the header again from its first
    // chunk.
    WebStreamHeader header;
    switch (ParseWebStreamHeader(header, bytes, bytes + length))
    {
    case kWebStreamHeaderParsed:
        return kProbeComplete;
    case kWebStreamHeaderNeedsMoreData:
        return kProbeNeedMore;
    default:
        return kProbeNotArchive;
    }
}

WebStream* WebStream::Create(const char* cacheUrl, uint32_t version, uint32_t crc)
{
    if (s_Factory != nullptr)
        return s_Factory->Create(cacheUrl, version, crc);
    return new WebStreamReader(cacheUrl, version, crc);
}
