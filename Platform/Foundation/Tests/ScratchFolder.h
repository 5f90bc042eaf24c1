/*
 * Creates a uniquely named folder on construction, builds paths inside it on request and deletes
 * the whole tree on destruction; an empty path means that creation failed.
 */
#pragma once
// A fresh folder under /tmp for one test's files, removed with its contents.
#include <ftw.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace foundation_test
{
inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

class ScratchFolder
{
public:
    explicit ScratchFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        // Depth-first order empties a folder before removing it, and symbolic links are removed,
        // not followed, so their targets survive.
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
} // namespace foundation_test
