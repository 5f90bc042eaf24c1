#include "Classes/Orvel/CameraCapture.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/UI/ViewControllers.h"
#include "Runtime/Graphics/CameraCaptureServices.h"
#include "Runtime/Graphics/WebCamTexture.h"

namespace
{
constexpr int32_t kMediaVideo = 1;
constexpr int32_t kAuthorizationDenied = 2;
// The session presets in the order they are considered.
constexpr int kPresetWidths[] = {352, 640, 1280, 1920};

std::vector<CaptureDeviceDescription>& Devices()
{
    static std::vector<CaptureDeviceDescription> s_Devices;
    return s_Devices;
}

// A failed consistency check of the capture code: said once on the system
// log; the caller goes on with its fallback.
void CaptureCheckFailed(const char* message)
{
    std::fprintf(stderr, "Camera capture: %s\n", message);
    std::fflush(stderr);
}

bool SessionCanUsePreset(const CaptureDeviceDescription& device, int presetWidth)
{
    for (int width : device.presetWidths)
        if (width == presetWidth)
            return true;
    return false;
}
} // namespace

void SetCaptureDevices(const std::vector<CaptureDeviceDescription>& devices)
{
    Devices() = devices;
}

const std::vector<CaptureDeviceDescription>& GetCaptureDevices()
{
    return Devices();
}

CameraCaptureController::~CameraCaptureController()
{
    ReleaseSampling();
}

int CameraCaptureController::PickPresetFromWidth(const CaptureDeviceDescription& device, int width, int)
{
    // Only the width decides; of two equally near the first stays.
    int bestWidth = -10000;
    int preset = kCapturePresetHigh;
    for (int presetWidth : kPresetWidths)
    {
        if (std::abs(width - presetWidth) < std::abs(width - bestWidth) && SessionCanUsePreset(device, presetWidth))
        {
            preset = presetWidth;
            bestWidth = presetWidth;
        }
    }
    if (preset == kCapturePresetHigh)
        CaptureCheckFailed("Cannot pick capture preset");
    return preset;
}

int CameraCaptureController::PickFrameRateRange(const CaptureDeviceDescription& device, float rate)
{
    if (!device.hasActiveFormat || device.frameRateRanges.empty())
        return -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    int chosen = -1;
    for (size_t i = 0; i < device.frameRateRanges.size(); ++i)
    {
        const CaptureFrameRateRange& range = device.frameRateRanges[i];
        const float reachable = rate > range.maximumRate   ? range.maximumRate
                                : rate > range.minimumRate ? rate
                                                           : range.minimumRate;
        const float distance = std::fabs(rate - reachable);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            chosen = static_cast<int>(i);
        }
    }
    if (chosen < 0)
    {
        CaptureCheckFailed("Cannot pick frame rate range");
        chosen = 0;
    }
    return chosen;
}

bool CameraCaptureController::InitCapture(const CaptureDeviceDescription& device, int width, int height,
                                          float frameRate)
{
    if (OrvelCaptureAuthorizationStatus(kMediaVideo) == kAuthorizationDenied)
        return false;
    m_Device = device;
    if (!device.providesInput)
        return false;
    // Late frames are always discarded: only the newest one matters.
    if (device.canLockForConfiguration)
    {
        const int range = PickFrameRateRange(device, frameRate);
        if (range >= 0)
        {
            // Durations are the inverse of rates: the fastest rate is the shortest frame.
            const CaptureFrameRateRange& chosen = device.frameRateRanges[static_cast<size_t>(range)];
            m_ActiveMinFrameDuration = chosen.maximumRate > 0.0F ? 1.0 / chosen.maximumRate : 0.0;
            m_ActiveMaxFrameDuration = chosen.minimumRate > 0.0F ? 1.0 / chosen.minimumRate : 0.0;
        }
        else
        {
            const int wholeRate = static_cast<int>(frameRate);
            m_OutputMinFrameDuration = wholeRate > 0 ? 1.0 / wholeRate : 0.0;
        }
    }
    m_PixelFormat = kCapturePixelFormatBGRA;
    m_HasSession = true;
    m_SessionPreset = PickPresetFromWidth(device, width, height);
    m_TextureCache = CreateCVTextureCache();
    m_Width = 0;
    m_Height = 0;
    return true;
}

void CameraCaptureController::Start()
{
    if (m_HasSession)
        m_Running = true;
}

void CameraCaptureController::Pause()
{
    m_Running = false;
}

void CameraCaptureController::Stop()
{
    m_Running = false;
    m_HasSession = false;
    m_Device = CaptureDeviceDescription();
    ReleaseSampling();
}

void CameraCaptureController::ReleaseSampling()
{
    ReleaseCacheTexture(m_CacheTexture);
    ReleasePixelBuffer(m_ImageBuffer);
    ReleaseCVTextureCache(m_TextureCache);
    m_CacheTexture = nullptr;
    m_ImageBuffer = nullptr;
    m_TextureCache = nullptr;
    m_FrameTexture = 0;
}

void CameraCaptureController::CaptureOutput(const uint8_t* bgra, int width, int height, int bytesPerRow)
{
    if (!m_Running || bgra == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
        return;
    // The frame's image is kept (tightly packed, rows as delivered) for reads.
    CVPixelBuffer* image = CreatePixelBufferForTextureCache(width, height);
    if (image == nullptr)
        return;
    uint8_t* bytes = PixelBufferBytes(image);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(bytes + row * rowBytes, bgra + static_cast<size_t>(row) * static_cast<size_t>(bytesPerRow), rowBytes);
    ReleaseCacheTexture(m_CacheTexture);
    ReleasePixelBuffer(m_ImageBuffer);
    m_ImageBuffer = image;
    m_CacheTexture = CreateTextureFromCVTextureCache(m_TextureCache, image, width, height);
    m_FrameTexture = GetTextureFromCVTextureCache(m_CacheTexture);
    m_Width = static_cast<uint64_t>(width);
    m_Height = static_cast<uint64_t>(height);
    WebCamTexture::OnCameraFrame(m_FrameTexture, static_cast<CameraCaptureRecord*>(m_UserData));
}

void CameraCaptureController::ReadToMemory(void* destination, int width, int height) const
{
    // Copying a frame of another size would overrun one of the two buffers.
    if (static_cast<uint64_t>(width) != m_Width || static_cast<uint64_t>(height) != m_Height || width <= 0 ||
        height <= 0 || m_ImageBuffer == nullptr || destination == nullptr)
    {
        CaptureCheckFailed("w == controller->_width && h == controller->_height");
        return;
    }
    const uint8_t* source = PixelBufferBytes(m_ImageBuffer);
    auto* out = static_cast<uint8_t*>(destination);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(out + static_cast<size_t>(row) * rowBytes, source + static_cast<size_t>(height - 1 - row) * rowBytes,
                    rowBytes);
}

int CameraCaptureController::VideoRotationDegrees() const
{
    const bool front = m_Device.frontFacing;
    switch (StatusBarOrientation())
    {
    case 1: return 90;
    case 2: return 270;
    case 3: return front ? 180 : 0;
    case 4: return front ? 0 : 180;
    default:
        CaptureCheckFailed("false && \"bad orientation returned from OrvelCurrentOrientation()\"");
        return 0;
    }
}

bool CameraCaptureController::IsVerticallyMirrored() const
{
    return IsCVTextureFlipped(m_CacheTexture);
}

// ---- The engine's calls -------------------------------------------------------
void OrvelCameraCaptureEnumerateDevices(void* list, CaptureDeviceCallback callback)
{
    if (callback == nullptr)
        return;
    for (const CaptureDeviceDescription& device : Devices())
        callback(list, device.name.c_str(), device.frontFacing);
}

CameraCaptureController* OrvelCameraCaptureStart(int32_t deviceIndex, int32_t width, int32_t height, int32_t frameRate,
                                                 void* engineRecord)
{
    if (deviceIndex < 0 || static_cast<size_t>(deviceIndex) >= Devices().size())
        return nullptr;
    auto* controller = new CameraCaptureController();
    if (!controller->InitCapture(Devices()[static_cast<size_t>(deviceIndex)], width, height,
                                 static_cast<float>(frameRate)))
    {
        delete controller;
        return nullptr;
    }
    controller->SetUserData(engineRecord);
    return controller;
}

void OrvelCameraCaptureResume(CameraCaptureController* controller)
{
    if (controller != nullptr)
        controller->Start();
}

void OrvelCameraCapturePause(CameraCaptureController* controller)
{
    if (controller != nullptr)
        controller->Pause();
}

void OrvelCameraCaptureStop(CameraCaptureController* controller)
{
    if (controller == nullptr)
        return;
    controller->Stop();
    delete controller;
}

void OrvelCameraCaptureGetSize(CameraCaptureController* controller, uint32_t* width, uint32_t* height)
{
    if (width != nullptr)
        *width = controller != nullptr ? static_cast<uint32_t>(controller->Width()) : 0;
    if (height != nullptr)
        *height = controller != nullptr ? static_cast<uint32_t>(controller->Height()) : 0;
}

void OrvelCameraCaptureReadToMemory(CameraCaptureController* controller, void* destination, int32_t width,
                                    int32_t height)
{
    if (controller != nullptr)
        controller->ReadToMemory(destination, width, height);
}

int OrvelCameraCaptureVideoRotationDeg(CameraCaptureController* controller)
{
    return controller != nullptr ? controller->VideoRotationDegrees() : 0;
}

bool OrvelCameraCaptureVerticallyMirrored(CameraCaptureController* controller)
{
    return controller != nullptr && controller->IsVerticallyMirrored();
}

void InstallCameraCaptureServices()
{
    CameraCaptureServices services;
    services.enumerateDevices = [](const std::function<void(const char*, bool)>& device) {
        OrvelCameraCaptureEnumerateDevices(const_cast<std::function<void(const char*, bool)>*>(&device),
                                           [](void* list, const char* name, bool frontFacing) {
                                               (*static_cast<const std::function<void(const char*, bool)>*>(list))(
                                                   name, frontFacing);
                                           });
    };
    services.start = [](int index, int width, int height, int rate, void* record) -> void* {
        return OrvelCameraCaptureStart(index, width, height, rate, record);
    };
    services.resume = [](void* controller) { OrvelCameraCaptureResume(static_cast<CameraCaptureController*>(controller)); };
    services.pause = [](void* controller) { OrvelCameraCapturePause(static_cast<CameraCaptureController*>(controller)); };
    services.stop = [](void* controller) { OrvelCameraCaptureStop(static_cast<CameraCaptureController*>(controller)); };
    services.getSize = [](void* controller, int& width, int& height) {
        uint32_t w = 0, h = 0;
        OrvelCameraCaptureGetSize(static_cast<CameraCaptureController*>(controller), &w, &h);
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    };
    services.readToMemory = [](void* controller, void* destination, int width, int height) {
        OrvelCameraCaptureReadToMemory(static_cast<CameraCaptureController*>(controller), destination, width, height);
    };
    services.videoRotationDegrees = [](void* controller) {
        return OrvelCameraCaptureVideoRotationDeg(static_cast<CameraCaptureController*>(controller));
    };
    services.frameTexture = [](void* controller) {
        return controller != nullptr ? static_cast<CameraCaptureController*>(controller)->FrameTexture() : uint64_t{0};
    };
    services.hasVideoTextureCache = [] { return OrvelHasCVTextureCache() != 0; };
    SetCameraCaptureServices(services);
}
