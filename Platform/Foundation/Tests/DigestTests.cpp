// MD5 and SHA-1 digests, new UUIDs and the backup-exclusion attribute.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include "Platform/Foundation/BackupExclusion.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Foundation/Tests/ScratchFolder.h"

namespace
{
// Taking the array by reference lets N follow from the argument, 16 for MD5 and 20 for SHA-1, so
// no length can be passed wrongly. The buffer holds two digits and the terminating NUL.
template<size_t N>
std::string Hex(const uint8_t (&digest)[N])
{
    std::string text;
    char pair[3];
    for (uint8_t byte : digest)
    {
        // The zero padding keeps two digits per byte: 0x0c, the first byte of the MD5 of "a", must
        // come out as "0c" and not "c".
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
        // A fresh zeroed buffer for each case, so a digest left from the case before cannot pass
        // for this one.
        uint8_t digest[16] = {};
        ASSERT_TRUE(ComputeMD5Digest(entry.input.data(), entry.input.size(), digest));
        EXPECT_EQ(Hex(digest), entry.digest) << entry.input;
        EXPECT_EQ(MD5HexDigest(entry.input.data(), entry.input.size()), entry.digest) << entry.input;
    }
}

TEST(Digest, SHA1OfKnownTexts)
{
    // The reference values of the SHA-1 definition's test suite.
    const struct
    {
        // Both algorithms work on 64-byte blocks and append at least 9 bytes of padding and
        // length. The 56-byte text therefore spills into a second block (56 + 9 = 65), and the
        // million letters fill exactly 15625 blocks, leaving the padding a block of its own.
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& entry : cases)
    {
        uint8_t digest[20] = {};
        ASSERT_TRUE(ComputeSHA1Digest(entry.input.data(), entry.input.size(), digest));
        // The message is cut to 20 characters so that a failure does not print a million letters.
        EXPECT_EQ(Hex(digest), entry.digest) << entry.input.substr(0, 20);
    }
}

TEST(Uuid, NewUuidsAreThirtyTwoLowerCaseHexDigitsOfARandomUuid)
{
    const std::string first = NewUuidHex();
    const std::string second = NewUuidHex();
    for (const std::string& text : {first, second})
    {
        ASSERT_EQ(text.size(), 32u) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    }
    EXPECT_NE(first, second);
    // The version nibble (byte 6) and the variant bits (byte 8) of a random
    // UUID, found where each word's machine byte order puts them.
    uint8_t bytes[16];
    for (int word = 0; word < 4; ++word)
    {
        // Eight hex digits make one 32-bit word, copied back in machine order. On a little-endian
        // machine "1247abcd" as the second word gives bytes 4 to 7 as cd ab 47 12, so byte 6 is
        // 0x47 and its high nibble is 4.
        const uint32_t value = static_cast<uint32_t>(std::stoul(first.substr(word * 8, 8), nullptr, 16));
        std::memcpy(bytes + word * 4, &value, 4);
    }
    EXPECT_EQ(bytes[6] >> 4, 4) << first;
    // The top two bits must be binary 10, so the byte lies between 0x80 and 0xbf: 0xa3 >> 6 is 2.
    EXPECT_EQ(bytes[8] >> 6, 2) << first;
}

TEST(BackupExclusion, SetsTheAttributeOnFilesAndFolders)
{
    // /var/tmp is disk-backed where /tmp may be a filesystem without user attributes.
    const char* bases[] = {"/var/tmp", "/tmp"};
    std::string base;
    for (const char* candidate : bases)
    {
        // Support is found by trying it on a real file in each base folder. The process id keeps
        // test processes running side by side from sharing a probe.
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
    // mkdtemp replaces the X's in place, so from here on `pattern` is the folder's actual name.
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

    // Cleared first, so the value checked below comes from this call and not from an earlier one.
    errno = 0;
    EXPECT_EQ(SetExcludedFromBackup(pattern + "/missing"), -1);
    EXPECT_EQ(errno, ENOENT);
    // The system would read only "<file>" of "<file>\0x" and mark the file.
    const std::string other = pattern + "/other.bin";
    // A second, unmarked file is needed here: `file` already carries the attribute, so marking it
    // by mistake would not show.
    out = std::fopen(other.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    errno = 0;
    EXPECT_EQ(SetExcludedFromBackup(other + std::string("\0x", 2)), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(IsExcludedFromBackup(other));
    // Here the marked file is the right one to ask about: a query that stopped at the NUL would
    // answer true.
    EXPECT_FALSE(IsExcludedFromBackup(file + std::string("\0x", 2)));
    // The files go before the folder, since a folder can be removed this way only when it is
    // empty.
    std::remove(other.c_str());
    std::remove(file.c_str());
    std::remove(pattern.c_str());
}
