/*
 * Writes the body of a streamed archive to disk as separate files and turns them into an entry of
 * the current download cache. Two streams share one writer class: one passes on decoded output,
 * the other the received bytes as they are. On the first piece each stream reads the directory,
 * checks names and ranges and reserves space; pieces then go in body order into files in a
 * temporary folder. Finishing checks the CRC and then renames that folder into its final place, so
 * an entry appears there only when it is complete. Discarding removes the copy already cached for
 * the same URL and version.
 */
#include "Runtime/Streaming/WebArchiveDiskCacheStream.h"
#include <algorithm>
#include <climits>
#include <set>
#include <unistd.h>
#include <zlib.h>
#include "Platform/Foundation/BackupExclusion.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

namespace
{
const char kCacheWriteError[] = "Couldn't write to cache file!";
const char kCacheRemoveError[] = "Couldn't remove existing cached file.";
const char kCacheMoveError[] = "Couldn't move cache data into place.";

// May be null, so callers test the result before using it.
DownloadCache* CurrentCache()
{
    return CachingManager::Get().CurrentCache();
}
} // namespace

bool IsAcceptableDiskCacheDirectory(const std::vector<FileEntry>& entries)
{
    std::set<std::string> names;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const FileEntry& entry : entries)
    {
        // The cache's own files sit at the top of the folder: a file below a
        // folder of that name would take their place as well.
        const std::string top = entry.name.substr(0, entry.name.find('/'));
        // The insert both records the name and detects a duplicate. A name without a slash is its
        // own top part, since substr then takes the whole string.
        if (entry.name.empty() || entry.name.back() == '/' || top == kCacheEntryInfoFileName ||
            top == kCacheLockFileName || !names.insert(entry.name).second)
            return false;
        ranges.emplace_back(entry.startOffset, entry.endOffset);
    }
    // Each entry is a file: none may also be the folder of another.
    for (const std::string& name : names)
    {
        const std::string folder = name + '/';
        // Looking at the next name in the set would not be enough: with "a", "a-b" and "a/c", the
        // name after "a" is "a-b", because '-' sorts before '/'. Searching for "a/" lands on "a/c"
        // and exposes the clash.
        const auto inside = names.lower_bound(folder);
        if (inside != names.end() && inside->compare(0, folder.size(), folder) == 0)
            return false;
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. Ranges 0-10 and
    // 10-20 pass because ends are exclusive; 0-10 and 5-20 fail because 5 is below 10.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return false;
    return true;
}

// ---------------------------------------------------------------------------

WebArchiveCacheWriter::WebArchiveCacheWriter(const std::string& url, uint32_t version)
    : m_Url(url), m_Version(version), m_EntryName(DownloadCache::EntryFolderName(url, static_cast<int32_t>(version)))
{
    // Without a name of its own the entry's folder would be the cache folder,
    // which moving into place and removing a cached copy replace whole.
    if (m_EntryName.empty())
        return;
    // The manager's first use clears the temporary area: it must come before
    // this writer's folder exists.
    CurrentCache();
    m_TempFolder = CreateTempCacheFolder();
    // The lock file stays open while the folder is being filled; the move into the cache or the
    // destructor closes it.
    if (!m_TempFolder.empty())
        m_LockFile.Open(JoinPath(m_TempFolder, kCacheLockFileName), kFileWrite, kFileFlagSilent);
}

// Cleans up after a download that never reached the cache: files are closed first, then the folder
// goes with whatever was written. After a successful move m_TempFolder is empty and nothing is
// removed.
WebArchiveCacheWriter::~WebArchiveCacheWriter()
{
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    if (m_LockFile.IsOpen())
        m_LockFile.Close();
    if (!m_TempFolder.empty() && DirectoryExists(m_TempFolder))
        RemoveFileOrTree(m_TempFolder);
}

// Empty when there is no cache or no entry name. Callers that remove or replace the folder must
// test for that before using the path.
std::string WebArchiveCacheWriter::FinalFolderPath() const
{
    DownloadCache* cache = CurrentCache();
    if (cache == nullptr || m_EntryName.empty())
        return std::string();
    return cache->PathFor(m_EntryName, false);
}

bool WebArchiveCacheWriter::ReserveSpace(uint64_t space)
{
    DownloadCache* cache = CurrentCache();
    if (cache == nullptr)
        return false;
    const int64_t maximum = cache->GetMaximumBytes();
    const int64_t used = cache->GetBytesUsed();
    // The comparison comes before the subtraction because a cache filled past its maximum would
    // give a negative difference, which turns into a huge free size once unsigned. With a maximum
    // of 100 and 80 used, a request for 15 fits at once, while one for 30 is left to the cache's
    // own ReserveSpace.
    const uint64_t freeBytes = used >= maximum ? 0 : static_cast<uint64_t>(maximum - used);
    return space <= freeBytes || cache->ReserveSpace(space);
}

bool WebArchiveCacheWriter::CanHoldNames(const std::vector<FileEntry>& entries) const
{
    if (!IsOpen())
        return false;
    const long nameLimit = pathconf(m_TempFolder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when there is no limit or the query fails; NAME_MAX is used then.
    const size_t longestSegment = nameLimit > 0 ? static_cast<size_t>(nameLimit) : NAME_MAX;
    // The same names must fit under both folders, first where they are written and later where the
    // rename puts them, so the longer path decides.
    const size_t folderLength = std::max(m_TempFolder.size(), FinalFolderPath().size());
    for (const FileEntry& entry : entries)
    {
        // The folder, a '/' and the name, and the terminating zero.
        if (folderLength + 1 + entry.name.size() >= PATH_MAX)
            return false;
        // Measures each part between slashes. For "a//b" the parts are 1, 0 and 1 long; the last
        // find returns npos, which min cuts to the name's size, and start then passes the size and
        // ends the loop.
        for (size_t start = 0; start <= entry.name.size();)
        {
            const size_t end = std::min(entry.name.find('/', start), entry.name.size());
            if (end - start > longestSegment)
                return false;
            start = end + 1;
        }
    }
    return true;
}

// Expects pieces in ascending body order and cuts each one at entry borders. Take entries 0-100
// and 100-250 and a piece of 50 bytes at position 80: the first file gets 20 bytes at offset 80
// and is closed, then the second is opened and gets the other 30 at offset 0. Body bytes that
// belong to no entry are skipped. The error text is set only when the result is false.
bool WebArchiveCacheWriter::WritePiece(const std::vector<FileEntry>& entries, uint64_t position, const uint8_t* bytes,
                                       size_t length, std::string& error)
{
    if (!IsOpen())
    {
        error = kCacheWriteError;
        return false;
    }
    // The progress tables are built on the first call with a non-empty directory and kept for
    // later pieces, so every call must pass the same entries in the same order.
    if (m_WrittenUpTo.size() != entries.size())
    {
        m_WrittenUpTo.clear();
        m_BodyOrder.clear();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Progress is a body position, not a file offset. An empty entry therefore counts as
            // written from the start and is never opened here.
            m_WrittenUpTo.push_back(entries[i].startOffset);
            m_BodyOrder.push_back(i);
        }
        std::stable_sort(m_BodyOrder.begin(), m_BodyOrder.end(),
                         [&](size_t a, size_t b) { return entries[a].startOffset < entries[b].startOffset; });
        m_FirstUnwritten = 0;
    }
    // Files are written front to back, one open at a time: in body order one
    // walk over the entries of the piece writes them all, however the
    // directory lists them.
    auto written = [&](size_t i) { return m_WrittenUpTo[i] >= entries[i].endOffset; };
    // The index survives between calls, so finished entries at the front are not walked again for
    // each piece.
    while (m_FirstUnwritten < m_BodyOrder.size() && written(m_BodyOrder[m_FirstUnwritten]))
        ++m_FirstUnwritten;
    const uint64_t pieceEnd = position + length;
    for (size_t k = m_FirstUnwritten; k < m_BodyOrder.size(); ++k)
    {
        const size_t i = m_BodyOrder[k];
        const FileEntry& entry = entries[i];
        // Entries are visited by ascending start, so none after this one can touch the piece
        // either.
        if (entry.startOffset >= pieceEnd)
            break;
        if (written(i) || m_WrittenUpTo[i] >= pieceEnd || entry.endOffset <= position)
            continue;
        // m_OpenEntryName is the entry whose file is still being filled, and empty between files.
        // An entry spread over several pieces keeps its file open and skips this block.
        if (entry.name != m_OpenEntryName)
        {
            // Another file still open here means overlapping entries.
            if (!m_OpenEntryName.empty())
            {
                error = kCacheWriteError;
                return false;
            }
            const std::string path = JoinPath(m_TempFolder, entry.name);
            CreateDirectoryRecursive(PathParent(path));
            if (!m_DataFile.Open(path, kFileWrite, kFileFlagSilent))
            {
                error = kCacheWriteError;
                return false;
            }
            m_OpenEntryName = entry.name;
        }
        // Bytes of this entry that an earlier call already wrote are left out.
        const uint64_t from = std::max(position, m_WrittenUpTo[i]);
        const uint64_t to = std::min(pieceEnd, entry.endOffset);
        const uint64_t fileOffset = from - entry.startOffset;
        if (!m_DataFile.WriteAt(static_cast<int64_t>(fileOffset), bytes + (from - position),
                                static_cast<size_t>(to - from)))
        {
            error = kCacheWriteError;
            return false;
        }
        m_BytesWritten += to - from;
        m_WrittenUpTo[i] = to;
        if (to == entry.endOffset)
        {
            if (!m_DataFile.Close())
            {
                error = kCacheWriteError;
                return false;
            }
            m_OpenEntryName.clear();
        }
    }
    return true;
}

// Completes the temporary folder, clears the final place and renames. On failure m_TempFolder
// keeps its value, so the destructor still removes the folder.
bool WebArchiveCacheWriter::MoveIntoCache(const std::vector<FileEntry>& entries, std::string& error)
{
    DownloadCache* cache = CurrentCache();
    if (cache == nullptr || !IsOpen())
    {
        error = kCacheMoveError;
        return false;
    }
    cache->PathFor(std::string(), true);
    std::vector<std::string> names;
    for (const FileEntry& entry : entries)
    {
        names.push_back(entry.name);
        // Empty entries never received a byte: their files are made here.
        const std::string path = JoinPath(m_TempFolder, entry.name);
        if (entry.endOffset == entry.startOffset && !RegularFileExists(path))
        {
            CreateDirectoryRecursive(PathParent(path));
            if (!WriteBufferToNewFile("", 0, path))
            {
                error = kCacheWriteError;
                return false;
            }
        }
    }
    // Written before the rename so that the entry never stands in its final place without its
    // info. A size of 0 means the write failed.
    const size_t infoBytes = WriteEntryInfoNow(m_TempFolder, names);
    if (infoBytes == 0)
    {
        error = kCacheInfoWriteError;
        return false;
    }
    m_BytesWritten += infoBytes;
    const std::string finalFolder = FinalFolderPath();
    // An older copy has to go first, because a directory cannot be renamed onto one that has
    // contents.
    if (finalFolder.empty() || (DirectoryExists(finalFolder) && !RemoveFileOrTree(finalFolder)))
    {
        error = kCacheRemoveError;
        return false;
    }
    // The lock file belongs to the temporary folder only; it is closed and deleted here so that it
    // does not travel into the finished entry.
    m_LockFile.Close();
    RemoveFileOrTree(JoinPath(m_TempFolder, kCacheLockFileName));
    if (!RenamePath(m_TempFolder, finalFolder))
    {
        error = kCacheMoveError;
        return false;
    }
    // The folder now belongs to the cache; with the path cleared, the destructor leaves it alone.
    m_TempFolder.clear();
    m_FinalFolder = finalFolder;
    for (const std::string& name : names)
        SetExcludedFromBackup(JoinPath(finalFolder, name));
    ConsolePrint("%s cached to %s\n", UrlWithoutCredentials(m_Url).c_str(), finalFolder.c_str());
    // The size handed over is the body bytes written to files plus the info file. Empty entries
    // add nothing.
    cache->AddEntry(finalFolder, static_cast<int64_t>(m_BytesWritten));
    return true;
}

// Having no cached copy is not an error; the text is set only when an existing folder could not be
// removed.
void WebArchiveCacheWriter::RemoveCachedCopy(std::string& error)
{
    const std::string finalFolder = FinalFolderPath();
    if (!finalFolder.empty() && DirectoryExists(finalFolder) && !RemoveFileOrTree(finalFolder))
        error = kCacheRemoveError;
}

// ---------------------------------------------------------------------------

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, uint32_t version)
    : m_Writer(url, version)
{
    if (!m_Writer.IsOpen())
        SetError(kCacheWriteError);
}

void CompressedFileStreamDiskCache::AddFileEntry(const std::string& name, uint64_t start, uint64_t end)
{
    AppendEntry(name, start, end, nullptr);
}

void CompressedFileStreamDiskCache::WriteDecompressed(size_t length)
{
    // The offset in the body where this output belongs; 0 marks the first piece, which has to
    // contain the whole directory.
    const uint64_t position = AvailableSize();
    if (position == 0)
    {
        if (!WebArchiveCacheWriter::ReserveSpace(TotalSize()))
        {
            SetError(kCacheSpaceError);
            return;
        }
        if (!ReadDirectory(OutputBuffer(), length))
            return;
        // Refused here, on the first piece, the download goes on in memory.
        if (!IsAcceptableDiskCacheDirectory(m_Entries) || !m_Writer.CanHoldNames(m_Entries))
        {
            SetError(kWebArchiveDirectoryError);
            return;
        }
    }
    // Output beyond the expected size is dropped: with a total of 1000 and a position of 900, a
    // piece of 300 counts as 100.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, TotalSize() - position));
    std::string error;
    if (!m_Writer.WritePiece(Entries(), position, OutputBuffer(), count, error))
        SetError(error);
    else
        UpdateEntryCrcs(position, OutputBuffer(), count);
}

void CompressedFileStreamDiskCache::Finish()
{
    // The directory is read from the first decoded piece: without one the
    // body has none.
    if (!HasError() && AvailableSize() == 0)
        SetError(kWebArchiveDirectoryError);
    // The CRC check comes before the move, and errors are tested again after it, so that a
    // mismatch it reports keeps the body from replacing the cached copy.
    if (!HasError())
        CheckCRC();
    std::string error;
    if (!HasError() && !m_Writer.MoveIntoCache(Entries(), error))
        SetError(error);
    ReleaseDecoder();
}

// Only the copy in the final folder is removed here; the unfinished temporary folder goes when the
// writer is destroyed.
void CompressedFileStreamDiskCache::Discard()
{
    std::string error;
    m_Writer.RemoveCachedCopy(error);
    if (!error.empty())
        SetError(error);
    ReleaseDecoder();
}

// ---------------------------------------------------------------------------

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, uint32_t version)
    : m_Writer(url, version)
{
    if (!m_Writer.IsOpen())
        SetError(kCacheWriteError);
}

void UncompressedFileStreamDiskCache::AddFileEntry(const std::string& name, uint64_t start, uint64_t end)
{
    AppendEntry(name, start, end, nullptr);
}

void UncompressedFileStreamDiskCache::Feed(const uint8_t* bytes, size_t length)
{
    // After too many bytes have arrived the received size stays above the total, so this test
    // makes later pieces do nothing.
    if (HasError() || length == 0 || AvailableSize() > TotalSize())
        return;
    if (!m_SpaceChecked)
    {
        // The directory must arrive whole in the first piece.
        if (!ReadDirectory(bytes, length))
            return;
        if (!IsAcceptableDiskCacheDirectory(m_Entries) || !m_Writer.CanHoldNames(m_Entries))
        {
            SetError(kWebArchiveDirectoryError);
            return;
        }
        if (!WebArchiveCacheWriter::ReserveSpace(TotalSize()))
        {
            SetError(kCacheSpaceError);
            return;
        }
        // Set only when directory, names and space have all passed; Finish reads it as proof that
        // a directory was seen.
        m_SpaceChecked = true;
    }
    const std::vector<FileEntry> entries = Entries();
    while (length > 0)
    {
        // Large input is handled in blocks of at most kStagingSize, which also bounds the staging
        // buffer.
        const size_t count = std::min(length, kStagingSize);
        const uint64_t position = AvailableSize();
        if (position + count > TotalSize())
        {
            // The block that goes over is not written at all, not even the part that would fit:
            // with a total of 1000, a block of 20 at 990 records 1010 and stops.
            m_ReceivedSize.store(position + count);
            ErrorString(FormatString(kWebArchiveMoreThanExpectedFormat, static_cast<int>(position + count),
                                     static_cast<int>(TotalSize())));
            return;
        }
        m_Staging.assign(bytes, bytes + count);
        std::string error;
        if (!m_Writer.WritePiece(entries, position, m_Staging.data(), count, error))
        {
            SetError(error);
            return;
        }
        UpdateEntryCrcs(position, m_Staging.data(), count);
        // Advanced only after the block is written and counted in the CRCs, so the received size
        // does not run ahead of the files. The next round takes its position from it.
        m_ReceivedSize.store(position + count);
        bytes += count;
        length -= count;
    }
}

void UncompressedFileStreamDiskCache::Finish()
{
    // The directory is read from the first piece: without one the body has none.
    if (!HasError() && !m_SpaceChecked)
        SetError(kWebArchiveDirectoryError);
    // As in the compressed stream, the check must precede the move; there is no decoder to release
    // here.
    if (!HasError())
        CheckCRC();
    std::string error;
    if (!HasError() && !m_Writer.MoveIntoCache(Entries(), error))
        SetError(error);
}

// Leaves the temporary folder to the writer's destructor, and reports an error only if an existing
// copy could not be deleted.
void UncompressedFileStreamDiskCache::Discard()
{
    std::string error;
    m_Writer.RemoveCachedCopy(error);
    if (!error.empty())
        SetError(error);
}
