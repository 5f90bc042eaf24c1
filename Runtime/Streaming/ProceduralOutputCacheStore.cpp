/*
 * Answers the procedural output cache's requests from whichever download cache is current. The
 * calls for a folder path, a touch or space ask CachingManager for that cache afresh, so no
 * pointer to it is kept between calls; while there is none, the path is empty, the touch does
 * nothing and the reservation fails. Reading and writing entry info need only the folder they are
 * given.
 */
#include "Runtime/Streaming/ProceduralOutputCacheStore.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Graphics/Procedural/SubstanceCache.h"
#include "Runtime/Streaming/DownloadCache.h"

namespace
{
// The procedural output cache's entries in the current download cache.
class DownloadCacheSubstanceStore : public SubstanceCacheStore
{
public:
    std::string GetFolderPath(const std::string& name) override
    {
        DownloadCache* cache = CachingManager::Get().CurrentCache();
        return cache != nullptr ? cache->PathFor(name, true) : std::string();
    }
    bool ReadEntryInfo(const std::string& folder, std::vector<std::string>& paths) override
    {
        // The leading :: picks the free function; without it the name would resolve to this
        // member.
        return ::ReadEntryInfo(folder, nullptr, &paths);
    }
    // The folder is not added to the index here: it joins at the cache's next scan.
    bool WriteEntryInfo(const std::string& folder, const std::vector<std::string>& paths, int64_t time) override
    {
        return ::WriteEntryInfo(folder, paths, time) != 0;
    }
    void TouchEntry(const std::string& folder, int64_t time) override
    {
        if (DownloadCache* cache = CachingManager::Get().CurrentCache())
            cache->TouchEntry(folder, time);
    }
    bool ReserveSpace(uint64_t bytes) override
    {
        DownloadCache* cache = CachingManager::Get().CurrentCache();
        return cache != nullptr && cache->ReserveSpace(bytes);
    }
};
} // namespace

void InstallProceduralOutputCacheStore()
{
    // Static, because the pointer handed over must outlive this call; a repeated install passes
    // the same store.
    static DownloadCacheSubstanceStore store;
    SetSubstanceCacheStore(&store);
}
