// Saving a written font: a write the disk cuts short, at the atlas or at the
// descriptor's last bytes, leaves neither file behind, and a device the
// output points at is written to but never deleted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace
{
const char kSaveTestFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class BitmapFontSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("BitmapFontSaveTest-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        base = (folder / "font").string();
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static BitmapFontOutput Render(std::vector<uint32_t> characters)
    {
        BitmapFontRequest request;
        request.fontPath = kSaveTestFont;
        request.pixelSize = 24;
        request.characters = std::move(characters);
        BitmapFontOutput output;
        std::string error;
        EXPECT_TRUE(WriteBitmapFont(request, output, error)) << error;
        return output;
    }

    std::filesystem::path folder;
    std::string base;
};

// A file size limit for one call (the way a full disk stops a write).
class SaveFileSizeLimit
{
public:
    explicit SaveFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        // Past the limit write() fails with EFBIG instead of raising the signal.
        m_SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_Saved;
        limited.rlim_cur = bytes;
        m_Set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~SaveFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_SavedHandler);
    }
    SaveFileSizeLimit(const SaveFileSizeLimit&) = delete;
    SaveFileSizeLimit& operator=(const SaveFileSizeLimit&) = delete;
    bool IsSet() const { return m_Set; }

private:
    rlimit m_Saved{};
    void (*m_SavedHandler)(int) = SIG_DFL;
    bool m_Set = false;
};

TEST_F(BitmapFontSaveTest, AWholeFontIsSavedAsBothFiles)
{
    const BitmapFontOutput output = Render({'A', 'V'});
    std::string error;
    ASSERT_TRUE(SaveBitmapFont(output, base, error)) << error;
    EXPECT_EQ(std::filesystem::file_size(base + ".fnt"), output.descriptor.size());
    EXPECT_GT(std::filesystem::file_size(base + ".png"), 0U);
}

// The atlas of every printable character is far past the limit: the PNG is
// cut while it is encoded.
TEST_F(BitmapFontSaveTest, AnAtlasTheDiskCutsShortLeavesNoFile)
{
    const BitmapFontOutput output = Render({});
    std::string error;
    bool saved = true;
    {
        SaveFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.IsSet());
        saved = SaveBitmapFont(output, base, error);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(base + ".png"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(base + ".png")) << "a cut atlas was left";
    EXPECT_FALSE(std::filesystem::exists(base + ".fnt"));
}

// Two characters make a descriptor small enough to wait in the stream's
// buffer: the full device refuses it only when the file closes. The atlas
// already written goes too; the device itself stays.
TEST_F(BitmapFontSaveTest, ADescriptorRefusedAtCloseLeavesNeitherFileAndTheDeviceStays)
{
    const BitmapFontOutput output = Render({'A', 'V'});
    ASSERT_LT(output.descriptor.size(), 1024U);
    std::filesystem::create_symlink("/dev/full", base + ".fnt");
    std::string error;
    EXPECT_FALSE(SaveBitmapFont(output, base, error));
    EXPECT_NE(error.find(base + ".fnt"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(base + ".png")) << "the atlas of a failed font was left";
    EXPECT_TRUE(std::filesystem::is_symlink(base + ".fnt"));
    struct stat device{};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

} // namespace
