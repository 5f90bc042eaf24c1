#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Threads.h"

// Files kept on the device between runs, under "OrvelCache" in the
// application's Library folder: one folder per cache (the process's cache is
// "Shared"), in it one folder per entry with an "__info" file naming its
// files and its last use, and a "Temp" area for downloads in progress.
// Entries unused for 150 days go when the index is rebuilt at start; when
// space runs short the least recently used go first.

// The entry info file of an entry folder, and the file a temporary folder's
// writer holds locked while it downloads; neither is one of the entry's files.
inline constexpr char kCacheEntryInfoFileName[] = "__info";
inline constexpr char kCacheLockFileName[] = "__lock";

// The Library folder joined with "OrvelCache"; empty when the Library
// folder is unknown.
std::string CacheRootPath();
// The root joined with `name` (the root itself for an empty name without
// `create`). With `create` the folder and its parents are made. Empty when
// there is no root or the folder cannot be made: a cache path is never
// relative to the working directory.
std::string CachePath(const std::string& name, bool create);
// A new folder "Temp/" + 32 hex digits under the root; empty on failure.
std::string CreateTempCacheFolder();
// Removes the temporary folders of earlier runs: every folder of "Temp"
// whose "__lock" is not a regular file or that no other process holds a
// lock in.
void CleanTempCacheFolders();

// The entry info of an entry folder: its last-use time and, when asked,
// its file names. False when the file is missing or breaks its rules.
bool ReadEntryInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);
// Writes the entry info (marked as excluded from backups); the number of
// bytes written, 0 on failure, which leaves an earlier info file as it was.
size_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);
size_t WriteEntryInfoNow(const std::string& folder, const std::vector<std::string>& names);
// The cache info of a cache folder. `expiration` is set whenever the file
// has a first line, even when the rest makes it invalid.
bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest);

// What a writer into the cache reports when WriteEntryInfo gives 0, and
// when ReserveSpace cannot free the space it needs.
extern const char kCacheInfoWriteError[];
extern const char kCacheSpaceError[];

// Bytes of the regular files below the folder, links not followed.
int64_t FolderSize(const std::string& folder);

struct CachedEntryRecord
{
    std::string folder;
    int64_t size = 0;
    int64_t lastUsed = 0;
};

class DownloadCache
{
public:
    static constexpr int64_t kNoExpiration = 2147483647;
    static constexpr int32_t kDefaultExpirationDelay = 12960000;  // 150 days

    // A cache of the folder `name`, not opened yet.
    explicit DownloadCache(std::string name = std::string()) : m_Name(std::move(name)) {}
    // Stops and joins the scan.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // The folder name of a download's entry: the SHA-1 (40 lower-case hex
    // digits) of the URL's last segment without its query, with "@version"
    // appended for a version other than 0.
    static std::string EntryFolderName(const std::string& url, int32_t version);

    // `name` inside this cache's folder (see CachePath).
    std::string PathFor(const std::string& name, bool create) const;

    // Takes the cache folder `name`, reads its expiration and rebuilds the
    // index on a background thread.
    void Open(const std::string& name);
    // Writes the cache info when the cache folder exists; `renew` first
    // moves the expiration a full delay from now.
    void WriteCacheInfo(bool renew);
    // Indexes an entry folder; one unused beyond the expiration delay is
    // deleted instead. A folder indexed already keeps one record, the latest.
    void AddEntry(const std::string& folder, int64_t size);
    // Moves the entry's record to its new last-use time.
    void TouchEntry(const std::string& folder, int64_t time);
    // Deletes least recently used entries until `bytes` fit; entries another
    // process holds locked stay. Whether they fit.
    bool ReserveSpace(uint64_t bytes);

    const std::string& GetName() const { return m_Name; }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    // Read without the lock by writers deciding whether to reserve space.
    int64_t GetBytesUsed() const { return m_BytesUsed.load(std::memory_order_relaxed); }
    int64_t GetMaximumBytes() const { return m_MaximumBytes.load(std::memory_order_relaxed); }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes.store(bytes, std::memory_order_relaxed); }
    // Set once the scan has indexed the cache folder, or was stopped.
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }
    // Stops and joins the scan; the index keeps what it had found.
    void StopScan();
    // The records, oldest first.
    std::vector<CachedEntryRecord> IndexSnapshot();

private:
    typedef std::multimap<int64_t, CachedEntryRecord> Index;

    static void* ScanThread(void* cache);
    void Scan();
    void InsertRecordLocked(const std::string& folder, int64_t size, int64_t time);
    void EraseRecordLocked(Index::iterator record);

    std::string m_Name;
    int64_t m_ExpirationTime = kNoExpiration;
    std::atomic<int64_t> m_BytesUsed{0};
    std::atomic<int64_t> m_MaximumBytes{0};
    int32_t m_ExpirationDelay = kDefaultExpirationDelay;
    Thread m_ScanThread;
    Mutex m_IndexMutex;
    std::atomic<bool> m_IndexReady{false};
    // Oldest first; records of equal time in insertion order.
    Index m_Index;
    // Each folder's record, so that touching and re-adding do not walk the index.
    std::unordered_map<std::string, Index::iterator> m_RecordOfFolder;
};

// The process's one cache manager and its current cache.
class CachingManager
{
public:
    // The manager, created and initialised by the first caller of any thread.
    static CachingManager& Get();

    DownloadCache* CurrentCache() { return m_CurrentCache.get(); }
    // Opens the "Shared" cache without a size limit and removes the
    // temporary folders of earlier runs.
    void Initialize();
    // Makes a new current cache for the cache folder `name`.
    void CreateCache(const std::string& name, int64_t maximumBytes);
    // Ends the current cache and its scan (engine teardown).
    void DestroyCache() { m_CurrentCache.reset(); }
    bool IsInitialized() const { return m_Initialized; }

private:
    CachingManager() = default;
    // Run by the process's exit, before its static data is destroyed.
    static void StopScanAtExit();

    std::unique_ptr<DownloadCache> m_CurrentCache;
    bool m_Initialized = false;
};
