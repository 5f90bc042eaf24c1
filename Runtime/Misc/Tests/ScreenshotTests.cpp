// Screenshots filed by a request, captured from the fake device and written
// as PNG files by the worker, then read back: plain and supersized
// captures, the tiles' order and placement, the refusals and their
// messages, and one store job at a time.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"

using engine_test::FakeGfxDevice;

namespace
{
struct PngFile
{
    bool read = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // top row first
    const uint8_t* Pixel(uint32_t x, uint32_t row) const { return &rgb[(row * width + x) * 3]; }
};

PngFile ReadPng(const std::string& path)
{
    PngFile file;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return file;
    image.format = PNG_FORMAT_RGB;
    file.rgb.resize(PNG_IMAGE_SIZE(image));
    file.read = png_image_finish_read(&image, nullptr, file.rgb.data(), 0, nullptr) != 0;
    file.width = image.width;
    file.height = image.height;
    return file;
}

// The rendering a supersized capture repeats, as a journal.
class RecordingScene : public ScreenshotScene
{
public:
    void WindowRect(float rect[4]) override
    {
        for (int i = 0; i < 4; ++i)
            rect[i] = window[i];
    }
    void BeginSupersampling(int32_t superSize) override { steps.push_back("begin " + std::to_string(superSize)); }
    void RenderTile(int32_t column, int32_t row, int32_t superSize) override
    {
        steps.push_back("tile " + std::to_string(column) + "," + std::to_string(row) + "/" + std::to_string(superSize));
    }
    void EndSupersampling() override { steps.push_back("end"); }

    std::vector<std::string> steps;
    float window[4] = {0.0f, 0.0f, 320.0f, 480.5f}; // the height truncated to 480
};

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        SetActiveGfxDevice(&m_Device);
        SetScreenshotScene(&m_Scene);
    }
    void TearDown() override
    {
        WaitForScreenshotWorker();
        SetScreenshotScene(nullptr);
        SetActiveGfxDevice(nullptr);
        std::vector<std::string>().swap(m_Scene.steps);
        ShutdownRuntime();
    }

    // Files a request and completes it as the shell's present does, then
    // waits for the file.
    void Capture(const std::string& path, int32_t superSize)
    {
        RequestScreenshot(path.c_str(), superSize);
        ASSERT_EQ(EngineIsScreenshotPending(), 1);
        EngineCaptureScreenshot();
        EXPECT_EQ(EngineIsScreenshotPending(), 0) << "consumed whatever the outcome";
        WaitForScreenshotWorker();
    }

    TestSupport::TempDirectory m_Folder{"screenshots"};
    FakeGfxDevice m_Device;
    RecordingScene m_Scene;
};

TEST_F(ScreenshotTest, FactorsBelowTwoCaptureTheFrameOnce)
{
    for (int32_t factor : {0, 1})
    {
        m_Device.m_Captures = 0;
        const std::string path = m_Folder.File("shot" + std::to_string(factor) + ".png");
        Capture(path, factor);
        EXPECT_EQ(m_Device.m_Captures, 1) << factor;
        EXPECT_TRUE(m_Scene.steps.empty());
        const PngFile png = ReadPng(path);
        ASSERT_TRUE(png.read) << factor;
        EXPECT_EQ(png.width, 320u);
        EXPECT_EQ(png.height, 480u);
        // The read-back's first row is the image's bottom row.
        for (auto [x, y] : {std::pair{0u, 0u}, {5u, 7u}, {319u, 479u}, {300u, 260u}})
        {
            const uint8_t* pixel = png.Pixel(x, 479 - y);
            EXPECT_EQ(pixel[0], static_cast<uint8_t>(x));
            EXPECT_EQ(pixel[1], static_cast<uint8_t>(y));
            EXPECT_EQ(pixel[2], 1);
        }
    }
}

TEST_F(ScreenshotTest, FactorTwoRendersFourShiftedTilesIntoADoubleSizedImage)
{
    const std::string path = m_Folder.File("big.png");
    Capture(path, 2);
    EXPECT_EQ(m_Device.m_Captures, 4);
    EXPECT_EQ(m_Scene.steps,
              (std::vector<std::string>{"begin 2", "tile 0,0/2", "tile 1,0/2", "tile 0,1/2", "tile 1,1/2", "end"}));
    const PngFile png = ReadPng(path);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 960u);
    // Image pixel (x, y) is pixel (x / 2, y / 2) of tile (x % 2, y % 2),
    // tiles read back row by row.
    for (auto [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}, {601u, 958u}, {638u, 3u}})
    {
        const uint8_t* pixel = png.Pixel(x, 959 - y);
        EXPECT_EQ(pixel[0], static_cast<uint8_t>(x / 2)) << x << "," << y;
        EXPECT_EQ(pixel[1], static_cast<uint8_t>(y / 2)) << x << "," << y;
        EXPECT_EQ(pixel[2], (y % 2) * 2 + (x % 2) + 1) << x << "," << y;
    }
}

TEST_F(ScreenshotTest, RefusedReadBacksFailTheCaptureWithoutAFile)
{
    const struct
    {
        int32_t factor;
        int refused;
        std::vector<std::string> steps;
    } cases[] = {
        {1, 1, {}},
        // A failed tile fails the capture rather than storing a wrong image;
        // what was saved is restored all the same.
        {2, 3, {"begin 2", "tile 0,0/2", "tile 1,0/2", "tile 0,1/2", "end"}},
        // An image too large to make is refused before anything renders.
        {100000, 0, {}},
        {2147483647, 0, {}},
    };
    for (const auto& entry : cases)
    {
        m_Device.m_Captures = 0;
        m_Device.m_RefusedCapture = entry.refused;
        m_Scene.steps.clear();
        const std::string path = m_Folder.File("refused" + std::to_string(entry.factor) + ".png");
        TestSupport::LogCapture log;
        Capture(path, entry.factor);
        EXPECT_TRUE(log.HasError("Failed to capture screen shot")) << entry.factor;
        EXPECT_EQ(m_Scene.steps, entry.steps) << entry.factor;
        EXPECT_FALSE(ReadPng(path).read) << entry.factor;
    }
}

TEST_F(ScreenshotTest, AWindowWithoutAUsableExtentFailsTheCaptureWithoutReadingBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float window[4];
    } cases[] = {
        {"NaN width", {0.0f, 0.0f, nan, 480.0f}},
        {"infinite height", {0.0f, 0.0f, 320.0f, infinity}},
        {"NaN offset", {nan, 0.0f, 320.0f, 480.0f}},
        {"beyond the integers", {0.0f, 0.0f, 4.0e9f, 480.0f}},
        // Each side fits, the image does not.
        {"too large an image", {0.0f, 0.0f, 1.0e9f, 1.0e9f}},
        {"largest sides", {0.0f, 0.0f, 2147483520.0f, 2147483520.0f}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        std::copy(entry.window, entry.window + 4, m_Scene.window);
        m_Device.m_Captures = 0;
        const std::string path = m_Folder.File(std::string(entry.name) + ".png");
        TestSupport::LogCapture log;
        Capture(path, 1);
        EXPECT_TRUE(log.HasError("Failed to capture screen shot"));
        EXPECT_EQ(m_Device.m_Captures, 0);
        EXPECT_FALSE(ReadPng(path).read);
    }
}

TEST_F(ScreenshotTest, AnUnwritablePathFailsTheStore)
{
    TestSupport::LogCapture log;
    Capture(m_Folder.File("missing-folder/shot.png"), 1);
    EXPECT_TRUE(log.HasError("Failed to store screen shot"));
}

TEST_F(ScreenshotTest, AFileCutShortByAFailedWriteIsRemoved)
{
    // The file system takes the first bytes and refuses the rest.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string path = m_Folder.File("cut.png");
    TestSupport::LogCapture log;
    Capture(path, 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_TRUE(log.HasError("Failed to store screen shot"));
    EXPECT_FALSE(std::filesystem::exists(path)) << "no half-written file";
}

TEST_F(ScreenshotTest, AFailedStoreThroughALinkToADeviceLeavesTheLink)
{
    // The full-disk device fails every write; the path reaches it by a link,
    // so nothing of the system's is at stake in the test.
    if (!std::filesystem::is_character_file("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string link = m_Folder.File("to-full.png");
    std::filesystem::create_symlink("/dev/full", link);
    TestSupport::LogCapture log;
    Capture(link, 1);
    EXPECT_TRUE(log.HasError("Failed to store screen shot"));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)))
        << "what the path named is no file the store made";
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(ScreenshotTest, ASecondCaptureWaitsForTheFirstStore)
{
    const std::string first = m_Folder.File("first.png");
    RequestScreenshot(first.c_str(), 1);
    EngineCaptureScreenshot();
    RequestScreenshot(m_Folder.File("second.png").c_str(), 1);
    EngineCaptureScreenshot();
    // The second job started only once the first was written.
    EXPECT_TRUE(ReadPng(first).read);
    WaitForScreenshotWorker();
    EXPECT_TRUE(ReadPng(m_Folder.File("second.png")).read);
}

TEST(ScreenshotTiles, ProjectionsShiftBySubPixelOffsetsAndMipBiasesDrop)
{
    EXPECT_FLOAT_EQ(MipBiasForSuperSize(2), 2.0f);
    EXPECT_FLOAT_EQ(MipBiasForSuperSize(4), 3.0f);
    const struct
    {
        bool orthographic;
        int32_t column, row, superSize;
        int xIndex, yIndex;
        float x, y;
    } cases[] = {
        // (column / n - 0.5) / (320 / 2) and (row / n - 0.5) / (480 / 2).
        {false, 0, 0, 2, 8, 9, -0.5f / 160.0f, -0.5f / 240.0f},
        {false, 1, 1, 2, 8, 9, 0.0f, 0.0f},
        {true, 0, 1, 2, 12, 13, 0.5f / 160.0f, 0.0f},
        {true, 1, 0, 4, 12, 13, 0.25f / 160.0f, 0.5f / 240.0f},
    };
    for (const auto& entry : cases)
    {
        float projection[16] = {};
        ShiftProjectionForTile(projection, entry.orthographic, entry.column, entry.row, entry.superSize, 320.0f,
                               480.0f);
        EXPECT_FLOAT_EQ(projection[entry.xIndex], entry.x);
        EXPECT_FLOAT_EQ(projection[entry.yIndex], entry.y);
        int changed = 0;
        for (float value : projection)
            changed += value != 0.0f ? 1 : 0;
        EXPECT_LE(changed, 2);
    }
}
} // namespace
