// Asset files written by the data writers: a write the disk cuts short
// leaves no file under the asset's name.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include "tools/GameAssetWriter/GameAssetWriter.h"

namespace
{
// A scratch folder and a file size limit of a few kilobytes (the way a full
// disk stops a write), both undone afterwards.
class AssetFileShortWriteTest : public ::testing::Test
{
protected:
    static constexpr rlim_t kSizeLimit = 4096;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("AssetFileShortWriteTest-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
        // Past the limit write() fails with EFBIG instead of raising the signal.
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = savedLimit;
        limited.rlim_cur = kSizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }

    void TearDown() override
    {
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        std::signal(SIGXFSZ, savedHandler);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    rlimit savedLimit{};
    void (*savedHandler)(int) = SIG_DFL;
};
} // namespace

TEST_F(AssetFileShortWriteTest, ACutOffWriteLeavesNoFile)
{
    const std::string path = (folder / "sheet.png").string();
    std::string error;
    const std::vector<uint8_t> small(kSizeLimit / 2, 7);
    ASSERT_TRUE(WriteAssetFile(path, small, error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), small.size());

    const std::vector<uint8_t> large(kSizeLimit * 4, 9);
    EXPECT_FALSE(WriteAssetFile(path, large, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << "a cut-off file was left as " << path;
}
