// MD5 digests and the backup-exclusion attribute.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include "Platform/Foundation/BackupExclusion.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Tests/ScratchFolder.h"

namespace
{
std::string Hex(const uint8_t (&digest)[16])
{
    std::string text;
    char pair[3];
    for (uint8_t byte : digest)
    {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        text += pair;
    }
    return text;
}
} // namespace

TEST(Digest, MD5OfKnownTexts)
{
    // The reference values of the MD5 definition's test suite.
    const struct
    {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : cases)
    {
        uint8_t digest[16] = {};
        ASSERT_TRUE(ComputeMD5Digest(entry.input.data(), entry.input.size(), digest));
        EXPECT_EQ(Hex(digest), entry.digest) << entry.input;
        EXPECT_EQ(MD5HexDigest(entry.input.data(), entry.input.size()), entry.digest) << entry.input;
    }
}

TEST(BackupExclusion, SetsTheAttributeOnFilesAndFolders)
{
    // /var/tmp is disk-backed where /tmp may be a filesystem without user attributes.
    const char* bases[] = {"/var/tmp", "/tmp"};
    std::string base;
    for (const char* candidate : bases)
    {
        const std::string probe = std::string(candidate) + "/backup-probe-" + std::to_string(getpid());
        FILE* file = std::fopen(probe.c_str(), "w");
        if (file == nullptr)
            continue;
        std::fclose(file);
        const bool works = SetExcludedFromBackup(probe) == 0;
        std::remove(probe.c_str());
        if (works)
        {
            base = candidate;
            break;
        }
    }
    if (base.empty())
        GTEST_SKIP() << "no filesystem here takes user extended attributes";

    std::string pattern = base + "/backup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string file = pattern + "/cached.bin";
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);

    EXPECT_FALSE(IsExcludedFromBackup(file));
    EXPECT_EQ(SetExcludedFromBackup(file), 0);
    EXPECT_TRUE(IsExcludedFromBackup(file));
    EXPECT_EQ(SetExcludedFromBackup(pattern), 0);
    EXPECT_TRUE(IsExcludedFromBackup(pattern));

    errno = 0;
    EXPECT_EQ(SetExcludedFromBackup(pattern + "/missing"), -1);
    EXPECT_EQ(errno, ENOENT);
    std::remove(file.c_str());
    std::remove(pattern.c_str());
}
