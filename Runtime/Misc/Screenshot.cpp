#include "Runtime/Misc/Screenshot.h"
#include <png.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/SupersampledCameras.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
constexpr int kRGBABytes = 4;
constexpr int kRGBBytes = 3;
// Past this an image's size no longer fits the PNG writer's row
// arithmetic; a capture beyond it is refused.
constexpr uint64_t kMaximumImageBytes = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

struct StoreJob
{
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // RGBA, bottom row first as read back
};

// Main thread only.
std::string s_RequestPath;
int32_t s_RequestSuperSize = 1;
ScreenshotScene* s_Scene = nullptr;
Thread* s_Worker = nullptr;
bool s_WorkerStarted = false;
// The pixel storage of the last stored image, given back by the worker for
// the next capture: a fresh multi-megabyte block costs the main thread its
// page faults again. Read by the main thread only once the worker is
// joined.
std::vector<uint8_t> s_RecycledPixels;

void LogCaptureFailure()
{
    ErrorString("Failed to capture screen shot");
}

// RGBA to RGB in place.
void DropAlpha(StoreJob& job)
{
    const size_t pixelCount = static_cast<size_t>(job.width) * static_cast<size_t>(job.height);
    for (size_t pixel = 0; pixel < pixelCount; ++pixel)
        std::memmove(&job.pixels[pixel * kRGBBytes], &job.pixels[pixel * kRGBABytes], kRGBBytes);
    job.pixels.resize(pixelCount * kRGBBytes);
}

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// The RGB image as PNG in memory (top row first, as image files are).
bool EncodePNG(const StoreJob& job, std::vector<uint8_t>& encoded)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &encoded, &AppendToBuffer, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(job.width) * kRGBBytes;
    for (int32_t row = job.height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(&job.pixels[static_cast<size_t>(row) * rowBytes]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) == 0 && written)
        return true;
    // A cut-off PNG would pass for a screenshot: leave no file instead. Only
    // a regular file is one this wrote: a device or a pipe written through
    // (a link to it included) stays.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        std::remove(path.c_str());
    return false;
}

void* RunStoreJob(void* userData)
{
    StoreJob* job = static_cast<StoreJob*>(userData);
    DropAlpha(*job);
    std::vector<uint8_t> encoded;
    if (!EncodePNG(*job, encoded) || !WriteNewFile(job->path, encoded))
        ErrorString("Failed to store screen shot");
    s_RecycledPixels.swap(job->pixels);
    delete job;
    return nullptr;
}

void StartStoreJob(StoreJob* job)
{
    if (s_Worker == nullptr)
        s_Worker = new Thread();
    WaitForScreenshotWorker();
    s_Worker->Start(&RunStoreJob, job);
    s_WorkerStarted = true;
}

// The capture rectangle: the scene's window, else the whole screen.
void CaptureRect(int32_t rect[4])
{
    float window[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (s_Scene != nullptr)
    {
        s_Scene->WindowRect(window);
    }
    else if (const ScreenManager* screen = ScreenManager::Get())
    {
        window[2] = static_cast<float>(screen->ScreenWidth());
        window[3] = static_cast<float>(screen->ScreenHeight());
    }
    // A window without a usable extent gives an empty rectangle: nothing to capture.
    constexpr float kIntegerLimit = 2147483648.0f;
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::fabs(window[i]) < kIntegerLimit))
        {
            std::fill(rect, rect + 4, 0);
            return;
        }
        rect[i] = static_cast<int32_t>(window[i]);
    }
}

bool CaptureOnce(GfxDevice& device, const int32_t rect[4], StoreJob& job)
{
    if (static_cast<uint64_t>(rect[2]) * static_cast<uint64_t>(rect[3]) > kMaximumImageBytes / kRGBABytes)
        return false;
    job.width = rect[2];
    job.height = rect[3];
    // The read-back fills every byte: no need to clear them first.
    if (!s_WorkerStarted)
        job.pixels.swap(s_RecycledPixels);
    job.pixels.resize(static_cast<size_t>(job.width) * static_cast<size_t>(job.height) * kRGBABytes);
    return device.CaptureScreenshot(rect[0], rect[1], rect[2], rect[3], job.pixels.data());
}

bool CaptureSupersized(GfxDevice& device, const int32_t rect[4], int32_t n, StoreJob& job)
{
    const uint64_t width = static_cast<uint64_t>(rect[2]) * static_cast<uint64_t>(n);
    const uint64_t height = static_cast<uint64_t>(rect[3]) * static_cast<uint64_t>(n);
    // Each side first, so that the product cannot wrap.
    if (width > kMaximumImageBytes || height > kMaximumImageBytes || width * height > kMaximumImageBytes / kRGBABytes)
        return false;
    job.width = static_cast<int32_t>(width);
    job.height = static_cast<int32_t>(height);
    job.pixels.assign(static_cast<size_t>(width * height * kRGBABytes), 0);
    const size_t tileWidth = static_cast<size_t>(rect[2]);
    std::vector<uint8_t> tile(tileWidth * static_cast<size_t>(rect[3]) * kRGBABytes);

    s_Scene->BeginSupersampling(n);
    bool captured = true;
    for (int32_t row = 0; row < n && captured; ++row)
    {
        for (int32_t column = 0; column < n && captured; ++column)
        {
            s_Scene->RenderTile(column, row, n);
            // A tile that cannot be read would leave a wrong image: the
            // capture fails instead.
            captured = device.CaptureScreenshot(rect[0], rect[1], rect[2], rect[3], tile.data());
            for (size_t y = 0; captured && y < static_cast<size_t>(rect[3]); ++y)
            {
                for (size_t x = 0; x < tileWidth; ++x)
                {
                    const size_t to = ((y * n + row) * width + x * n + column) * kRGBABytes;
                    std::memcpy(&job.pixels[to], &tile[(y * tileWidth + x) * kRGBABytes], kRGBABytes);
                }
            }
        }
    }
    s_Scene->EndSupersampling();
    return captured;
}

void ForgetWorker()
{
    WaitForScreenshotWorker();
    delete s_Worker;
    s_Worker = nullptr;
    s_RequestPath.clear();
    s_RequestPath.shrink_to_fit();
    std::vector<uint8_t>().swap(s_RecycledPixels);
    s_Scene = nullptr;
}
RegisterStartupShutdown s_RegisterScreenshotShutdown(nullptr, &ForgetWorker, 0);
} // namespace

void RequestScreenshot(const char* path, int32_t superSize)
{
    s_RequestPath = path != nullptr ? path : "";
    s_RequestSuperSize = superSize < 2 ? 1 : superSize;
}

bool IsScreenshotPending()
{
    return !s_RequestPath.empty();
}

void CompletePendingScreenshot()
{
    if (s_RequestPath.empty())
        return;
    GfxDevice* device = GetActiveGfxDevice();
    int32_t rect[4];
    CaptureRect(rect);
    StoreJob* job = new StoreJob();
    job->path = s_RequestPath;
    bool captured = false;
    if (device != nullptr && rect[2] > 0 && rect[3] > 0)
    {
        if (s_RequestSuperSize < 2)
            captured = CaptureOnce(*device, rect, *job);
        else if (s_Scene != nullptr)
            captured = CaptureSupersized(*device, rect, s_RequestSuperSize, *job);
    }
    if (captured)
        StartStoreJob(job);
    else
    {
        delete job;
        LogCaptureFailure();
    }
    s_RequestPath.clear();
}

void WaitForScreenshotWorker()
{
    if (s_Worker != nullptr && s_WorkerStarted)
    {
        s_Worker->Join(kThreadJoinRequestQuit);
        s_WorkerStarted = false;
    }
}

void SetScreenshotScene(ScreenshotScene* scene)
{
    s_Scene = scene;
}

float MipBiasForSuperSize(int32_t superSize)
{
    return 1.0f + std::log2(static_cast<float>(superSize));
}

void ShiftProjectionForTile(float projection[16], bool orthographic, int32_t column, int32_t row, int32_t superSize,
                            float pixelWidth, float pixelHeight)
{
    SupersampledCameras::ShiftProjection(projection, orthographic, column, row, superSize, pixelWidth, pixelHeight);
}
