/*
 * Runs camera capture for the engine, from device listing to frame delivery.
 * OrvelCameraCaptureStart builds and configures a controller but leaves its session idle;
 * OrvelCameraCaptureResume sets it running. Each sample then passes through the video sampling,
 * which supplies the texture and the size, and the engine is told with the record it gave at
 * start. Reads to memory use the image the sampling still holds from the latest frame. Teardown
 * goes through Stop, which may run more than once.
 */
#include "Classes/Orvel/CameraCapture.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Platform/Capture/Capture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/CameraCaptureServices.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// These two values must agree with the media kinds and results of OrvelCaptureAuthorizationStatus.
constexpr int32_t kCaptureMediaVideo = 1;
constexpr int32_t kAuthorizationDenied = 2;

// The session presets in the order they are considered, with their widths.
struct PresetWidth
{
    const char* preset;
    int width;
};
// Ascending widths matter: PickPresetFromWidth keeps the earlier entry on a tie, so the smaller
// preset wins. A width of 496 is 144 away from both 352 and 640 and gives 352.
constexpr PresetWidth kPresets[] = {
    {kAVCaptureSessionPreset352x288, 352},
    {kAVCaptureSessionPreset640x480, 640},
    {kAVCaptureSessionPreset1280x720, 1280},
    {kAVCaptureSessionPreset1920x1080, 1920},
};

// A failed consistency check of the capture code: logged, and the caller
// goes on with its fallback (a capture never stops the process).
void CaptureCheckFailed(const char* message)
{
    ErrorString(message);
}

// Takes the pointer by reference so that the member itself becomes null. Stop relies on this when
// it runs a second time from the destructor.
template <typename T>
void DropCaptureObject(T*& object)
{
    MediaRelease(object);
    object = nullptr;
}
} // namespace

// Also cleans up after an InitCapture that failed halfway, since that returns without releasing
// what it had already made.
CameraCaptureController::~CameraCaptureController()
{
    Stop();
}

std::string CameraCaptureController::PickPresetFromWidth(int width, int) const
{
    // Only the width decides; of two equally near the first stays. Distances
    // are taken in 64 bits: any int32 width may be asked for.
    int bestWidth = -10000;
    // The starting best width of -10000 is a sentinel that each preset beats for ordinary
    // requests. Only widths of -4824 or less are at least as near to it as to 352; they pick
    // nothing and end at the fallback.
    const char* preset = nullptr;
    const int64_t requested = width;
    for (const PresetWidth& candidate : kPresets)
    {
        const bool nearer = std::llabs(requested - candidate.width) < std::llabs(requested - bestWidth);
        // A preset the session refuses leaves the best width alone, so a farther one can still
        // win. Asked for 1280 with 1280x720 refused, 640 and 1920 are both 640 away and 640 stays.
        if (nearer && m_CaptureSession != nullptr && m_CaptureSession->CanSetSessionPreset(candidate.preset))
        {
            preset = candidate.preset;
            bestWidth = candidate.width;
        }
    }
    if (preset == nullptr)
    {
        CaptureCheckFailed("Cannot pick capture preset");
        preset = kAVCaptureSessionPresetHigh;
    }
    return preset;
}

// Measures how far the rate lies outside each range and keeps the smallest distance. The result
// points into the device's list, so InitCapture uses it at once and does not store it.
const AVFrameRateRange* CameraCaptureController::PickFrameRateRange(float rate) const
{
    if (m_CaptureDevice == nullptr || !m_CaptureDevice->HasActiveFormat())
        return nullptr;
    const std::vector<AVFrameRateRange>& ranges = m_CaptureDevice->ActiveFormatFrameRateRanges();
    float bestDistance = std::numeric_limits<float>::infinity();
    const AVFrameRateRange* chosen = nullptr;
    for (const AVFrameRateRange& range : ranges)
    {
        const float minimum = static_cast<float>(range.minFrameRate);
        const float maximum = static_cast<float>(range.maxFrameRate);
        // The rate clamped into the range. For a rate of 60, a range of 2 to 30 gives 30 and
        // distance 30, while 2 to 60 gives 60 and distance 0.
        const float reachable = rate > maximum ? maximum : rate > minimum ? rate : minimum;
        const float distance = std::fabs(rate - reachable);
        // Strictly less, so the first of equal ranges stays. A NaN or infinite rate has no finite
        // distance, fails this test for every range and leads to the logged fallback.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            chosen = &range;
        }
    }
    if (chosen == nullptr)
    {
        CaptureCheckFailed("Cannot pick frame rate range");
        chosen = ranges.empty() ? nullptr : &ranges.front();
    }
    return chosen;
}

// Builds device, input, output and session in that order and leaves the session stopped. On false
// the members made so far stay set, and the caller is expected to delete the controller, as
// OrvelCameraCaptureStart does.
bool CameraCaptureController::InitCapture(AVCaptureDevice* device, int width, int height, float frameRate)
{
    if (OrvelCaptureAuthorizationStatus(kCaptureMediaVideo) == kAuthorizationDenied || device == nullptr)
        return false;
    // Retained for the controller; Stop gives this reference back.
    device->Retain();
    m_CaptureDevice = device;
    m_CaptureInput = AVCaptureDeviceInput::Create(device);
    m_CaptureOutput = AVCaptureVideoDataOutput::Create();
    if (m_CaptureInput == nullptr || m_CaptureOutput == nullptr)
        return false;
    // A format without a single frame-rate range has nothing to run at.
    ORVEL_GUARD(!(device->HasActiveFormat() && device->ActiveFormatFrameRateRanges().empty()),
                "Cannot start camera capture: the camera's active format lists no frame rate range", false);
    // Late frames are always dropped: only the newest one matters.
    m_CaptureOutput->alwaysDiscardsLateVideoFrames = true;
    // If the device cannot be locked, the frame rate is left as it is and the setup continues.
    if (device->LockForConfiguration())
    {
        // The requested rate only selects a range; the device may then run anywhere within it.
        // Asking for 24 with a range of 2 to 30 sets frame durations from 1/30 to 1/2 second. Null
        // here means the device has no active format, as an empty list was turned away above.
        if (const AVFrameRateRange* range = PickFrameRateRange(frameRate))
        {
            if (device->AnswersActiveFrameDurations())
            {
                device->SetActiveVideoMinFrameDuration(range->MinFrameDuration());
                device->SetActiveVideoMaxFrameDuration(range->MaxFrameDuration());
            }
        }
        else if (frameRate >= 1)
        {
            // The top int32 rates round up past the largest timescale as a float.
            const double wholeRate = std::min<double>(frameRate, std::numeric_limits<int32_t>::max());
            // One frame per 1/rate seconds, with the fraction cut off: 29.97 becomes 1/29. The
            // check for at least 1 keeps the timescale from becoming 0.
            m_CaptureOutput->minFrameDuration = CMTimeMake(1, static_cast<int32_t>(wholeRate));
        }
        device->UnlockForConfiguration();
    }
    // The callback holds a bare pointer to this controller, so it must be cleared before the
    // controller dies. Stop does that.
    m_CaptureOutput->SetSampleBufferDelegate([this](CMSampleBuffer* sample) { CaptureOutput(sample); });
    m_CaptureOutput->pixelFormat = kCVPixelFormatType_32BGRA;

    m_CaptureSession = AVCaptureSession::Create();
    m_CaptureSession->AddInput(m_CaptureInput);
    m_CaptureSession->AddOutput(m_CaptureOutput);
    // Comes after the session exists and has its input, because PickPresetFromWidth asks the
    // session which presets it can use.
    m_CaptureSession->SetSessionPreset(PickPresetFromWidth(width, height));

    InitVideoSampling(&m_VideoSampling);
    // A zero size makes ReadToMemory refuse to copy until a first frame has set the real one.
    m_Width = 0;
    m_Height = 0;
    return true;
}

void CameraCaptureController::Start()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StartRunning();
}

// Input, output and delegate stay attached, so Start can set the same session running again.
void CameraCaptureController::Pause()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StopRunning();
}

// The order matters: the session stops and lets go of its input and output while those pointers
// are still set, then the delegate is cleared, and only then are the references dropped. On a
// second call the pointers are null and the session steps are skipped.
void CameraCaptureController::Stop()
{
    if (m_CaptureSession != nullptr)
    {
        m_CaptureSession->StopRunning();
        m_CaptureSession->RemoveInput(m_CaptureInput);
        m_CaptureSession->RemoveOutput(m_CaptureOutput);
    }
    // No frame still queued may reach a controller that is going away.
    if (m_CaptureOutput != nullptr)
        m_CaptureOutput->SetSampleBufferDelegate(nullptr);
    DropCaptureObject(m_CaptureSession);
    DropCaptureObject(m_CaptureInput);
    DropCaptureObject(m_CaptureOutput);
    DropCaptureObject(m_CaptureDevice);
    ReleaseVideoSampling(&m_VideoSampling);
}

// The size is stored before the engine is told, so a call back for the size or the pixels during
// the notification sees this frame. The engine is notified even when the texture is 0.
void CameraCaptureController::CaptureOutput(CMSampleBuffer* sample)
{
    int width = 0;
    int height = 0;
    const uint64_t texture = SampleVideoFrame(&m_VideoSampling, sample, &width, &height);
    m_Width = static_cast<uint64_t>(width);
    m_Height = static_cast<uint64_t>(height);
    EngineCameraFrameArrived(texture, m_UserData);
}

// The destination must hold width x height x 4 bytes. The size has to equal that of the latest
// frame, so callers should fetch it first.
void CameraCaptureController::ReadToMemory(void* destination, int width, int height)
{
    // Copying a frame of another size would overrun one of the two buffers.
    CVPixelBuffer* image = m_VideoSampling.cvImageBuffer;
    if (static_cast<uint64_t>(width) != m_Width || static_cast<uint64_t>(height) != m_Height || width <= 0 ||
        height <= 0 || image == nullptr || destination == nullptr || image->Width() < width || image->Height() < height)
    {
        CaptureCheckFailed("w == controller->_width && h == controller->_height");
        return;
    }
    image->LockBaseAddress();
    const size_t rowBytes = static_cast<size_t>(image->BytesPerRow());
    // The whole image is copied while locked, so the lock is not held during the row-by-row flip.
    std::vector<uint8_t> copy(image->BaseAddress(), image->BaseAddress() + rowBytes * static_cast<size_t>(image->Height()));
    image->UnlockBaseAddress();
    auto* out = static_cast<uint8_t*>(destination);
    const size_t packedRow = static_cast<size_t>(width) * 4;
    // Reverses the row order and drops row padding. With height 3, output row 0 comes from image
    // row 2 and output row 2 from image row 0; the source steps by rowBytes, the output by width x
    // 4.
    for (int row = 0; row < height; ++row)
        std::memcpy(out + static_cast<size_t>(row) * packedRow,
                    copy.data() + static_cast<size_t>(height - 1 - row) * rowBytes, packedRow);
}

int CameraCaptureController::VideoRotationDegrees() const
{
    // A controller without a device counts as not front-facing.
    const bool front = m_CaptureDevice != nullptr && m_CaptureDevice->Position() == AVCaptureDevicePositionFront;
    switch (OrvelCurrentOrientation())
    {
    case 1: return 90;
    case 2: return 270;
    // Orientations 3 and 4 swap 0 and 180 between front and other cameras, while 1 and 2 give the
    // same angle for both.
    case 3: return front ? 180 : 0;
    case 4: return front ? 0 : 180;
    default:
        CaptureCheckFailed("false && \"bad orientation returned from OrvelCurrentOrientation()\"");
        return 0;
    }
}

bool CameraCaptureController::IsVerticallyMirrored() const
{
    return IsCVTextureFlipped(m_VideoSampling.cvTextureCacheTexture);
}

// ---- The engine's calls -------------------------------------------------------
void OrvelCameraCaptureEnumerateDevices(void* list, CaptureDeviceCallback callback)
{
    if (callback == nullptr)
        return;
    // The callback runs before this function returns and should copy the name if it needs it
    // later. The order is that of VideoDevices, which is also what the index given to
    // OrvelCameraCaptureStart counts in.
    for (AVCaptureDevice* device : AVCaptureDevice::VideoDevices())
        callback(list, device->LocalizedName().c_str(), device->Position() == AVCaptureDevicePositionFront);
}

CameraCaptureController* OrvelCameraCaptureStart(int32_t deviceIndex, int32_t width, int32_t height, int32_t frameRate,
                                                 void* engineRecord)
{
    const std::vector<AVCaptureDevice*> devices = AVCaptureDevice::VideoDevices();
    if (deviceIndex < 0 || static_cast<size_t>(deviceIndex) >= devices.size())
        return nullptr;
    auto* controller = new CameraCaptureController();
    if (!controller->InitCapture(devices[static_cast<size_t>(deviceIndex)], width, height,
                                 static_cast<float>(frameRate)))
    {
        // The destructor releases whatever InitCapture had already taken.
        delete controller;
        return nullptr;
    }
    // Setting the record now is early enough: no frame can arrive before the session is started by
    // OrvelCameraCaptureResume.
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
    // The delete runs Stop again through the destructor, which then finds the members already
    // null.
    controller->Stop();
    delete controller;
}

// Without a controller the outputs are still written, as 0, so callers need not preset them.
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
        // The engine's function object travels through the untyped list pointer, and the callback
        // casts it back to const, so it is not modified. Its address stays valid because the
        // enumeration finishes within this call.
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
    // The engine takes signed sizes by reference while the C function writes unsigned ones through
    // pointers, hence the two temporaries.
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
    services.verticallyMirrored = [](void* controller) {
        return OrvelCameraCaptureVerticallyMirrored(static_cast<CameraCaptureController*>(controller));
    };
    services.frameTexture = [](void* controller) {
        // FrameTexture is called on the controller directly, not through a C function that checks
        // for null, so the check is made here.
        return controller != nullptr ? static_cast<CameraCaptureController*>(controller)->FrameTexture() : uint64_t{0};
    };
    services.hasVideoTextureCache = [] { return OrvelHasCVTextureCache() != 0; };
    services.bindPlaceholderTexture = [](TextureID texture) { RegisterPlaceholderMetalTexture(texture); };
    SetCameraCaptureServices(services);
}
