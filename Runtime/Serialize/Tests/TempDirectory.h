/*
 * Gives a test its own directory to write files in, and deletes it with its content when the
 * object goes out of scope.
 */
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Core/Files/FileUtilities.h"

// A fresh directory under /tmp for the files of one test, removed afterwards.
class TempDirectory
{
public:
    TempDirectory()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/orvel-serialize-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made != nullptr)
            m_Path = made;
    }
    ~TempDirectory()
    {
        // An empty path means that no directory was made, and nothing is removed.
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = File(name);
        // An empty vector may have a null data pointer, so an empty file is made by opening and
        // closing it.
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
