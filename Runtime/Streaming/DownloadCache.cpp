#include "Runtime/Streaming/DownloadCache.h"
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Uuid.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/WebArchiveFileStream.h"

const char kCacheInfoWriteError[] = "Couldn't write cache header file.";
const char kCacheSpaceError[] = "Not enough space in cache to write file.";

namespace
{
const char kCacheRootName[] = "OrvelCache";
const char kTempFolderName[] = "Temp";

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

bool IsFolderNoFollow(const std::string& path)
{
    struct stat info;
    return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFileNoFollow(const std::string& path)
{
    struct stat info;
    return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Visits every entry below `folder` with its own (not its target's) status;
// links are reported, never entered.
template<class Visit>
void WalkTreeNoFollow(const std::string& folder, Visit& visit)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> subfolders;
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const std::string path = JoinPath(folder, name);
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (!visit(path, info))
            break;
        if (S_ISDIR(info.st_mode))
            subfolders.push_back(path);
    }
    closedir(dir);
    for (const std::string& subfolder : subfolders)
        WalkTreeNoFollow(subfolder, visit);
}

// Whether another process holds a lock on a regular file below the folder.
bool IsFolderLockedByOtherProcess(const std::string& folder)
{
    bool locked = false;
    auto visit = [&](const std::string& path, const struct stat& info) {
        if (S_ISREG(info.st_mode) && IsPathLockedByOtherProcess(path))
            locked = true;
        return !locked;
    };
    WalkTreeNoFollow(folder, visit);
    return locked;
}

// The non-empty lines of the file; false when it cannot be read.
bool ReadInfoLines(const std::string& folder, std::vector<std::string>& lines)
{
    if (folder.empty())
        return false;
    std::string text;
    if (!ReadWholeFileToString(text, JoinPath(folder, kCacheEntryInfoFileName)))
        return false;
    lines = SplitAtChar(text.c_str(), text.size(), '\n');
    return true;
}

// A decimal line as a 32-bit signed value: its leading sign and digits, 0
// when there are none; false when the value does not fit.
bool ParseInt32Line(const std::string& line, int32_t& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(line.c_str(), &end, 10);
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// A time line of the cache info. The times are printed with "%llu", so a
// negative one comes back above the int64 range: taken as the same 64 bits
// it keeps its value. Signed text and text beyond 64 bits read as before.
int64_t ParseCacheInfoTime(const std::string& line)
{
    const char* text = line.c_str();
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text != '-')
    {
        errno = 0;
        const unsigned long long bits = std::strtoull(text, nullptr, 10);
        if (errno != ERANGE)
            return static_cast<int64_t>(bits);
    }
    return std::strtoll(text, nullptr, 10);
}

// Creates or truncates the file and writes the text, the file marked to stay
// out of backups first; true only when every byte reached the file.
bool WriteWholeInfoFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kFileWrite, kFileFlagSilent | kFileFlagRetry))
        return false;
    // Filesystems without user attributes just keep the file in backups.
    ExcludeFromBackup(path);
    const bool written = file.Write(text.data(), text.size());
    const bool closed = file.Close();
    return written && closed;
}

// Writes an info file as one text; its length, 0 on failure.
size_t WriteInfoFile(const std::string& folder, const std::string& text)
{
    if (folder.empty())
        return 0;
    const std::string path = JoinPath(folder, kCacheEntryInfoFileName);
    // A first info file goes in place: in a download's temporary folder any
    // other name could be one of the archive's own files.
    if (!RegularFileExists(path))
        return WriteWholeInfoFile(path, text) ? text.size() : 0;
    // One that is replaced stays whole until the new text is: truncated and
    // then cut short by a full disk, it would lose the entry's file list.
    // The name ends in ".tmp", which cache listings skip.
    const std::string temporary = path + ".tmp";
    if (!WriteWholeInfoFile(temporary, text) || !RenamePath(temporary, path))
    {
        unlink(temporary.c_str());
        return 0;
    }
    return text.size();
}
} // namespace

std::string CacheRootPath()
{
    const std::string library = GetLibraryFolder();
    if (library.empty())
        return std::string();
    return JoinPath(library, kCacheRootName);
}

std::string CachePath(const std::string& name, bool create)
{
    const std::string root = CacheRootPath();
    if (root.empty())
        return std::string();
    if (name.empty() && !create)
        return root;
    const std::string path = JoinPath(root, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string CreateTempCacheFolder()
{
    return CachePath(JoinPath(kTempFolderName, NewUuidHex()), true);
}

void CleanTempCacheFolders()
{
    const std::string temp = CachePath(kTempFolderName, false);
    if (!IsFolderNoFollow(temp))
        return;
    std::set<std::string> entries;
    if (!ListDirectory(temp, entries))
        return;
    for (const std::string& entry : entries)
    {
        // Anything but a real folder (a link included) is no temporary
        // folder: it goes, and a link goes without what it points to.
        if (!IsFolderNoFollow(entry))
        {
            RemoveFileOrTree(entry);
            continue;
        }
        // A temporary folder of a stream still writing holds its lock file
        // open, and another process may hold locks on what it writes.
        if (!IsRegularFileNoFollow(JoinPath(entry, kCacheLockFileName)) || !IsFolderLockedByOtherProcess(entry))
            RemoveFileOrTree(entry);
    }
}

bool ReadEntryInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(folder, lines))
        return false;
    int32_t marker = 0;
    if (lines.empty() || !ParseInt32Line(lines[0], marker) || marker >= 0)
        return false;
    int32_t lastUsed = 0;
    if (lines.size() < 2 || !ParseInt32Line(lines[1], lastUsed))
        return false;
    if (time != nullptr)
        *time = lastUsed;
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    int32_t count = 0;
    // The count is only trusted as far as the file holds names for it.
    if (!ParseInt32Line(lines[2], count) || count < 0 || lines.size() < 4 ||
        static_cast<size_t>(count) > lines.size() - 3)
        return false;
    names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

size_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = FormatString("%i\n%i\n%i\n", -1, static_cast<int>(time), static_cast<int>(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    return WriteInfoFile(folder, text);
}

size_t WriteEntryInfoNow(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteEntryInfo(folder, names, Now());
}

bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(folder, lines) || lines.empty())
        return false;
    expiration = ParseCacheInfoTime(lines[0]);
    if (lines.size() < 2)
        return true;
    int32_t version = 0;
    if (!ParseInt32Line(lines[1], version) || version < 1 || lines.size() < 3)
        return false;
    oldest = ParseCacheInfoTime(lines[2]);
    return true;
}

int64_t FolderSize(const std::string& folder)
{
    int64_t total = 0;
    auto visit = [&](const std::string&, const struct stat& info) {
        if (S_ISREG(info.st_mode))
            total += static_cast<int64_t>(info.st_size);
        return true;
    };
    if (IsFolderNoFollow(folder))
        WalkTreeNoFollow(folder, visit);
    return total;
}

// ---- DownloadCache ----

DownloadCache::~DownloadCache()
{
    StopScan();
    MutexLock lock(m_IndexMutex);
    m_Index.clear();
    m_RecordOfFolder.clear();
}

void DownloadCache::StopScan()
{
    m_IndexReady.store(true, std::memory_order_release);
    m_ScanThread.Join(kThreadJoinRequestQuit);
}

std::string DownloadCache::EntryFolderName(const std::string& url, int32_t version)
{
    std::string name = PathLeafName(url);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (version != 0)
        name += FormatString("@%d", version);
    uint8_t digest[20] = {};
    ORVEL_GUARD(ComputeSHA1Digest(name.data(), name.size(), digest),
                "Could not compute the cache name of '" + UrlWithoutCredentials(url) + "'.", std::string());
    std::string hex;
    for (uint8_t byte : digest)
        hex += FormatString("%02x", byte);
    return hex;
}

std::string DownloadCache::PathFor(const std::string& name, bool create) const
{
    // A cache without a name has no folder of its own.
    if (m_Name.empty())
        return std::string();
    return CachePath(JoinPath(m_Name, name), create);
}

void DownloadCache::Open(const std::string& name)
{
    StopScan();
    m_Name = name;
    m_ExpirationTime = Now() + m_ExpirationDelay;
    int64_t expiration = m_ExpirationTime;
    int64_t oldest = 0;
    ReadCacheInfo(PathFor(std::string(), false), expiration, oldest);
    m_ExpirationTime = expiration;

    m_IndexReady.store(false, std::memory_order_release);
    {
        MutexLock lock(m_IndexMutex);
        m_BytesUsed.store(0, std::memory_order_relaxed);
        m_Index.clear();
        m_RecordOfFolder.clear();
    }
    m_ScanThread.SetName("OrvelCacheScan");
    m_ScanThread.Start(&DownloadCache::ScanThread, this);
}

void* DownloadCache::ScanThread(void* cache)
{
    static_cast<DownloadCache*>(cache)->Scan();
    return nullptr;
}

void DownloadCache::Scan()
{
    const std::string folder = PathFor(std::string(), false);
    std::set<std::string> entries;
    if (!folder.empty())
        ListDirectory(folder, entries);
    for (const std::string& entry : entries)
    {
        if (IsIndexReady() || m_ScanThread.IsQuitRequested())
            break;
        // Links in the cache folder are no entries of it.
        if (IsFolderNoFollow(entry))
            AddEntry(entry, FolderSize(entry));
    }
    MutexLock lock(m_IndexMutex);
    WriteCacheInfo(false);
    m_IndexReady.store(true, std::memory_order_release);
}

void DownloadCache::WriteCacheInfo(bool renew)
{
    const std::string folder = PathFor(std::string(), false);
    if (!IsFolderNoFollow(folder))
        return;
    MutexLock lock(m_IndexMutex);
    if (renew)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->first;
    WriteInfoFile(folder, FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), 1,
                                       static_cast<unsigned long long>(oldest)));
}

void DownloadCache::InsertRecordLocked(const std::string& folder, int64_t size, int64_t time)
{
    auto known = m_RecordOfFolder.find(folder);
    if (known != m_RecordOfFolder.end())
        EraseRecordLocked(known->second);
    // A multimap inserts after the records of equal time.
    Index::iterator record = m_Index.emplace(time, CachedEntryRecord{folder, size, time});
    m_RecordOfFolder[folder] = record;
    m_BytesUsed.fetch_add(size, std::memory_order_relaxed);
}

void DownloadCache::EraseRecordLocked(Index::iterator record)
{
    m_BytesUsed.fetch_sub(record->second.size, std::memory_order_relaxed);
    m_RecordOfFolder.erase(record->second.folder);
    m_Index.erase(record);
}

void DownloadCache::AddEntry(const std::string& folder, int64_t size)
{
    int64_t time = 0;
    if (!ReadEntryInfo(folder, &time, nullptr))
        time = 0;
    if (time > 0 && time < Now() - m_ExpirationDelay)
    {
        RemoveFileOrTree(folder);
        return;
    }
    MutexLock lock(m_IndexMutex);
    InsertRecordLocked(folder, size, time);
}

void DownloadCache::TouchEntry(const std::string& folder, int64_t time)
{
    MutexLock lock(m_IndexMutex);
    auto known = m_RecordOfFolder.find(folder);
    if (known == m_RecordOfFolder.end())
        return;
    const int64_t size = known->second->second.size;
    InsertRecordLocked(folder, size, time);
}

bool DownloadCache::ReserveSpace(uint64_t bytes)
{
    MutexLock lock(m_IndexMutex);
    // Over the limit (a lowered maximum) there is no free space, not a wrapped lot of it.
    auto freeBytes = [this]() -> uint64_t {
        const uint64_t maximum = static_cast<uint64_t>(GetMaximumBytes());
        const uint64_t used = static_cast<uint64_t>(GetBytesUsed());
        return used >= maximum ? 0 : maximum - used;
    };
    for (Index::iterator record = m_Index.begin(); record != m_Index.end() && freeBytes() < bytes;)
    {
        Index::iterator next = std::next(record);
        const std::string& folder = record->second.folder;
        if (!IsFolderNoFollow(folder))
            EraseRecordLocked(record);
        else if (!IsFolderLockedByOtherProcess(folder) && RemoveFileOrTree(folder))
            EraseRecordLocked(record);
        record = next;
    }
    return freeBytes() >= bytes;
}

std::vector<CachedEntryRecord> DownloadCache::IndexSnapshot()
{
    MutexLock lock(m_IndexMutex);
    std::vector<CachedEntryRecord> records;
    for (const auto& [time, record] : m_Index)
        records.push_back(record);
    return records;
}

// ---- CachingManager ----

CachingManager& CachingManager::Get()
{
    // Made once whichever thread asks first; kept for the process's life.
    static CachingManager* const s_Manager = [] {
        CachingManager* manager = new CachingManager();
        manager->Initialize();
        // The manager outlives the process's static data, but its scan reads
        // some (the application folders): the scan stops before they go.
        std::atexit(&CachingManager::StopScanAtExit);
        return manager;
    }();
    return *s_Manager;
}

void CachingManager::StopScanAtExit()
{
    if (DownloadCache* cache = Get().CurrentCache())
        cache->StopScan();
}

void CachingManager::Initialize()
{
    m_CurrentCache.reset();
    CreateCache("Shared", INT64_MAX);
    CleanTempCacheFolders();
    m_Initialized = true;
}

void CachingManager::CreateCache(const std::string& name, int64_t maximumBytes)
{
    m_CurrentCache.reset();
    m_CurrentCache = std::make_unique<DownloadCache>(name);
    DownloadCache& cache = *m_CurrentCache;
    // A folder of an earlier run starts a new expiration period.
    if (!name.empty() && IsFolderNoFollow(CachePath(name, false)))
        cache.WriteCacheInfo(true);
    cache.SetMaximumBytes(maximumBytes);
    cache.Open(name);
}
