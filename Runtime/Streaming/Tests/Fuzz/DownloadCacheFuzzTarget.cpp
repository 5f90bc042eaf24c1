// Fuzz entry point of the download cache's files kept between runs: the
// input, cut at its NUL bytes, becomes a cache folder's info file and the
// info files of its entry folders. The cache is opened as at start (its
// expiration read, its index rebuilt by the scan), every entry's file list
// is read as the procedural output cache reads it, entries are touched and
// space is reserved, and the cache info the cache writes back must read
// again. Hostile bytes must give logged errors only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"
#include "Runtime/Streaming/DownloadCache.h"

namespace
{
constexpr const char kFuzzCacheName[] = "Fuzz";
// Entry folders per input: enough for the index's ordering and eviction.
constexpr size_t kMaxEntries = 8;

std::string& FuzzHome()
{
    static std::string home = "/tmp/orvel-download-cache-fuzz-XXXXXX";
    return home;
}

// The application's folders are fixed at their first use: a home of this
// process's own, made before it and gone with the process.
bool StartEngine()
{
    if (mkdtemp(FuzzHome().data()) == nullptr)
        std::abort();
    setenv("ORVEL_HOME", FuzzHome().c_str(), 1);
    std::atexit([] { RemoveFileOrTree(FuzzHome()); });
    FuzzSupport::SilenceLog();
    return true;
}

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            parts.back() += static_cast<char>(data[i]);
        else if (parts.size() <= kMaxEntries)
            parts.emplace_back();
        else
            break;
    }
    return parts;
}

void WriteInfoText(const std::string& folder, const std::string& text)
{
    if (!CreateDirectoryRecursive(folder) ||
        !WriteBufferToNewFile(text.data(), text.size(), JoinPath(folder, kCacheEntryInfoFileName)))
        std::abort();
}

void WaitForScan(DownloadCache& cache)
{
    for (int i = 0; i < 20000 && !cache.IsIndexReady(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    cache.StopScan();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > (64u << 10))
        return 0;
    const std::string folder = CachePath(kFuzzCacheName, true);
    if (folder.empty())
        std::abort();
    const std::vector<std::string> parts = SplitAtNul(data, size);
    WriteInfoText(folder, parts[0]);
    std::vector<std::string> entries;
    for (size_t i = 1; i < parts.size(); ++i)
    {
        entries.push_back(JoinPath(folder, "entry" + std::to_string(i)));
        WriteInfoText(entries.back(), parts[i]);
    }

    {
        DownloadCache cache;
        cache.SetMaximumBytes(static_cast<int64_t>(size));
        cache.Open(kFuzzCacheName);
        WaitForScan(cache);
        for (const std::string& entry : entries)
        {
            int64_t time = 0;
            std::vector<std::string> names;
            if (ReadEntryInfo(entry, &time, &names))
                cache.TouchEntry(entry, time + 1);
        }
        cache.IndexSnapshot();
        cache.ReserveSpace(size % 4096);
        cache.WriteCacheInfo(size % 2 == 0);
    }
    // What the cache wrote back is a cache info it reads.
    int64_t expiration = 0;
    int64_t oldest = 0;
    if (!ReadCacheInfo(folder, expiration, oldest))
    {
        std::fprintf(stderr, "The cache info written back does not read again\n");
        std::abort();
    }
    RemoveFileOrTree(folder);
    return 0;
}
