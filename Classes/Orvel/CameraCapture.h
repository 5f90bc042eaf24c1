#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CVTextureCache;
struct CVCacheTexture;
struct CVPixelBuffer;

// The shell's camera capture: the platform's capture devices, one capture
// controller per playing webcam texture (session preset and frame rate
// picked from the request, frames turned into textures through the video
// texture cache and handed to the engine), and the C functions the engine
// reaches them through. Everything runs on the main thread.

// One frame-rate range of a device's active format, in frames per second.
struct CaptureFrameRateRange
{
    float minimumRate = 0.0F;
    float maximumRate = 0.0F;
};

// What the platform reports of one capture device. This system has no
// camera framework: the list is empty until something sets it.
struct CaptureDeviceDescription
{
    std::string name;
    bool frontFacing = false;
    // The session presets (by width: 352, 640, 1280, 1920) a session on
    // this device can use.
    std::vector<int> presetWidths = {352, 640, 1280, 1920};
    // Whether the device answers for its active format, and that format's ranges.
    bool hasActiveFormat = true;
    std::vector<CaptureFrameRateRange> frameRateRanges;
    bool canLockForConfiguration = true;
    // Whether a device input can be made for it.
    bool providesInput = true;
};
void SetCaptureDevices(const std::vector<CaptureDeviceDescription>& devices);
const std::vector<CaptureDeviceDescription>& GetCaptureDevices();

// The session preset of the high-quality fallback (no width of its own).
constexpr int kCapturePresetHigh = 0;
// 32-bit BGRA ('B', 'G', 'R', 'A'), the pixel format frames are asked in.
constexpr uint32_t kCapturePixelFormatBGRA = 1111970369U;

class CameraCaptureController
{
public:
    CameraCaptureController() = default;
    ~CameraCaptureController();
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    // Configures a session for the device (not running yet); false when
    // capture is refused or the device gives no input.
    bool InitCapture(const CaptureDeviceDescription& device, int width, int height, float frameRate);
    // The preset whose width is nearest the requested one (the first of two
    // equally near); the high-quality preset when the device can use none.
    static int PickPresetFromWidth(const CaptureDeviceDescription& device, int width, int height);
    // The index of the device's nearest frame-rate range, or -1 without an
    // active format; the first range when none was nearer than infinity.
    static int PickFrameRateRange(const CaptureDeviceDescription& device, float rate);

    void Start();
    void Pause();
    // Stops the session and lets the device, input, output and the video
    // sampling go.
    void Stop();

    // A frame from the session (main thread): sampled into a texture, then
    // handed to the engine with the engine's record.
    void CaptureOutput(const uint8_t* bgra, int width, int height, int bytesPerRow);
    // The latest frame, bottom row first, width x 4 bytes a row.
    void ReadToMemory(void* destination, int width, int height) const;
    int VideoRotationDegrees() const;
    bool IsVerticallyMirrored() const;
    uint64_t FrameTexture() const { return m_FrameTexture; }

    bool IsRunning() const { return m_Running; }
    bool HasSession() const { return m_HasSession; }
    const CaptureDeviceDescription& Device() const { return m_Device; }
    int SessionPreset() const { return m_SessionPreset; }
    // Seconds; 0 when not set.
    double ActiveMinFrameDuration() const { return m_ActiveMinFrameDuration; }
    double ActiveMaxFrameDuration() const { return m_ActiveMaxFrameDuration; }
    double OutputMinFrameDuration() const { return m_OutputMinFrameDuration; }
    uint32_t RequestedPixelFormat() const { return m_PixelFormat; }
    uint64_t Width() const { return m_Width; }
    uint64_t Height() const { return m_Height; }
    void* UserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

private:
    void ReleaseSampling();

    CaptureDeviceDescription m_Device;
    bool m_HasSession = false;
    bool m_Running = false;
    int m_SessionPreset = kCapturePresetHigh;
    double m_ActiveMinFrameDuration = 0.0;
    double m_ActiveMaxFrameDuration = 0.0;
    double m_OutputMinFrameDuration = 0.0;
    uint32_t m_PixelFormat = 0;
    // The video sampling: the texture cache, the latest frame's texture and image.
    CVTextureCache* m_TextureCache = nullptr;
    CVCacheTexture* m_CacheTexture = nullptr;
    CVPixelBuffer* m_ImageBuffer = nullptr;
    uint64_t m_FrameTexture = 0;
    void* m_UserData = nullptr;
    uint64_t m_Width = 0;
    uint64_t m_Height = 0;
};

// ---- The engine's calls -------------------------------------------------------
typedef void (*CaptureDeviceCallback)(void* list, const char* name, bool frontFacing);
void OrvelCameraCaptureEnumerateDevices(void* list, CaptureDeviceCallback callback);
CameraCaptureController* OrvelCameraCaptureStart(int32_t deviceIndex, int32_t width, int32_t height, int32_t frameRate,
                                                 void* engineRecord);
void OrvelCameraCaptureResume(CameraCaptureController* controller);
void OrvelCameraCapturePause(CameraCaptureController* controller);
void OrvelCameraCaptureStop(CameraCaptureController* controller);
void OrvelCameraCaptureGetSize(CameraCaptureController* controller, uint32_t* width, uint32_t* height);
void OrvelCameraCaptureReadToMemory(CameraCaptureController* controller, void* destination, int32_t width,
                                    int32_t height);
int OrvelCameraCaptureVideoRotationDeg(CameraCaptureController* controller);
bool OrvelCameraCaptureVerticallyMirrored(CameraCaptureController* controller);

// Makes the functions above the engine's camera capture services.
void InstallCameraCaptureServices();
