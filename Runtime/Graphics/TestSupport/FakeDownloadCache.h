/*
 * Backs the store interface with real folders on disk, one level below the root. An entry's folder
 * comes from GetFolderPath, its file list goes through WriteEntryInfo and ReadEntryInfo, and
 * ReserveSpace measures the disk anew on each call, so files written by other code count too.
 * Destruction uninstalls the store but leaves the folders in place.
 */
#pragma once
// A stand-in for the download cache as the procedural output cache sees it
// (the real one lives in the streaming library, above this one): entry
// folders under a root with an "__info" file listing their files, a size
// limit that ReserveSpace answers, and a record of the touched entries.
#include <sys/stat.h>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Graphics/Procedural/SubstanceCache.h"

namespace TestSupport
{
class FakeDownloadCache : public SubstanceCacheStore
{
public:
    explicit FakeDownloadCache(std::string root, uint64_t limit = UINT64_MAX) : m_Root(std::move(root)), m_Limit(limit)
    {
        SetSubstanceCacheStore(this);
    }
    ~FakeDownloadCache() override { SetSubstanceCacheStore(nullptr); }

    std::string GetFolderPath(const std::string& name) override
    {
        // The result of mkdir is ignored because an existing folder is fine; the check below
        // decides. Only the last level is created, so the root must already exist, or the answer
        // is an empty string.
        const std::string folder = m_Root + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        return DirectoryExists(folder) ? folder : std::string();
    }
    bool ReadEntryInfo(const std::string& folder, std::vector<std::string>& paths) override
    {
        std::ifstream info(folder + "/__info");
        std::string line;
        // The first line is the time stamp, which is read and dropped. A missing or empty file
        // fails here with paths untouched, while a file with only a stamp succeeds with an empty
        // list.
        if (!std::getline(info, line))
            return false;
        paths.clear();
        while (std::getline(info, line))
            paths.push_back(line);
        return true;
    }
    bool WriteEntryInfo(const std::string& folder, const std::vector<std::string>& paths, int64_t time) override
    {
        std::ofstream info(folder + "/__info", std::ios::trunc);
        info << time << "\n";
        for (const std::string& path : paths)
            info << path << "\n";
        // Counts attempts: a file that could not be opened is counted as well, and the stream
        // state then returns false.
        ++infoWrites;
        return static_cast<bool>(info);
    }
    void TouchEntry(const std::string& folder, int64_t time) override { touched.push_back(folder); }
    bool ReserveSpace(uint64_t bytes) override
    {
        reserved.push_back(bytes);
        // The limit is inclusive: with a limit of 100 and 60 bytes on disk, 40 is granted and 41
        // refused. Nothing is set aside, so a second request before any file is written gets the
        // same answer.
        return UsedBytes() + bytes <= m_Limit;
    }

    uint64_t UsedBytes() const
    {
        uint64_t used = 0;
        std::vector<std::string> entries;
        ListFolder(m_Root, entries);
        for (const std::string& entry : entries)
        {
            std::vector<std::string> files;
            ListFolder(entry, files);
            // A negative size counts as 0, since the cast to unsigned would otherwise turn it into
            // a huge number.
            for (const std::string& file : files)
                used += static_cast<uint64_t>(std::max<int64_t>(0, FileSizeOfPath(file)));
        }
        return used;
    }
    void SetLimit(uint64_t limit) { m_Limit = limit; }
    const std::string& Root() const { return m_Root; }

    std::vector<std::string> touched;
    std::vector<uint64_t> reserved;
    int infoWrites = 0;

private:
    static void ListFolder(const std::string& folder, std::vector<std::string>& out)
    {
        std::set<std::string> names;
        ListDirectory(folder, names);
        out.assign(names.begin(), names.end());
    }

    std::string m_Root;
    uint64_t m_Limit;
};
} // namespace TestSupport
