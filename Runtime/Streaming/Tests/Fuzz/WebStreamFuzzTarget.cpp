// Fuzz entry point of the web stream reader: the first byte picks the piece
// size and whether the download is cached; the rest is the download, fed
// through the engine's reader as the download feeds it. Cached readers write
// only below a temporary home made for the run and removed at its end.
// Hostile bytes must end in an answer: the reader finishes, and a failure
// carries its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "Runtime/Core/Files.h"
#include "Runtime/Streaming/WebStream.h"

namespace
{
std::string s_Home;

void RemoveHome()
{
    if (!s_Home.empty())
        RemoveFileOrTree(s_Home);
}

void MakeHome()
{
    if (!s_Home.empty())
        return;
    char pattern[] = "/tmp/orvel-webstream-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    s_Home = pattern;
    setenv("ORVEL_HOME", s_Home.c_str(), 1);
    std::atexit(RemoveHome);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeHome();
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const bool cached = (mode & 1) != 0;
    const size_t piece = 1 + (size_t(mode >> 1) * 977);
    ++data;
    --size;
    if (WebStream::ProbeHeader(data, size) != WebStream::kProbeComplete)
        return 0;
    WebStream* stream = WebStream::Create(cached ? "http://fuzz.test/archive.orvel" : nullptr, mode >> 4, 0);
    stream->AddReference();
    for (size_t at = 0; at < size; at += piece)
    {
        const size_t count = size - at < piece ? size - at : piece;
        if (!stream->Feed(data + at, count, at + count == size))
            break;
    }
    if (size == 0)
        stream->Feed(data, 0, true);
    stream->Complete();
    if (stream->HasFailed() != !stream->ErrorText().empty())
        std::abort();
    // All data is in: the download must end, ready or failed.
    if (!stream->IsReady())
        std::abort();
    stream->Release();
    return 0;
}
