#include "Runtime/Streaming/WebStream.h"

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
    return s_Factory != nullptr ? s_Factory->Probe(bytes, length) : kProbeNotArchive;
}

WebStream* WebStream::Create(const char* cacheUrl, uint32_t version, uint32_t crc)
{
    return s_Factory != nullptr ? s_Factory->Create(cacheUrl, version, crc) : nullptr;
}
