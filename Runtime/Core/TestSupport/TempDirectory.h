#pragma once
// A fresh folder under /tmp for the files of one test, removed with all it
// holds when the object goes. Path() is empty if the folder could not be made.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/FileUtilities.h"

namespace TestSupport
{
class TempDirectory
{
public:
    // `prefix` names the folder, so a leftover one tells which tests made it.
    explicit TempDirectory(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~TempDirectory()
    {
        if (!m_Path.empty())
            RemoveFileOrTree(m_Path);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

    // Writes a file of these bytes (an empty one too) and returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = File(name);
        if (bytes.empty())
        {
            FILE* file = std::fopen(path.c_str(), "wb");
            EXPECT_NE(file, nullptr) << path;
            if (file != nullptr)
                std::fclose(file);
            return path;
        }
        EXPECT_TRUE(WriteBufferToNewFile(bytes.data(), bytes.size(), path)) << path;
        return path;
    }

private:
    std::string m_Path;
};
} // namespace TestSupport
