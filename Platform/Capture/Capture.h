#pragma once
// A recording stand-in for the platform's camera capture: the devices a test
// sets up (name, side, the active format's frame-rate ranges, a
// configuration lock, the presets a session on it accepts), device inputs,
// video data outputs, sessions that deliver synthetic BGRA frames to their
// output's delegate on the main queue, and the capture authorization.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Video/MediaObject.h"
#include "Platform/Video/MediaTime.h"
#include "Platform/Video/VideoBuffers.h"

enum AVCaptureDevicePosition : int32_t
{
    AVCaptureDevicePositionUnspecified = 0,
    AVCaptureDevicePositionBack = 1,
    AVCaptureDevicePositionFront = 2,
};

// Session presets by name; each but the high-quality one stands for a size.
constexpr const char* kAVCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
constexpr const char* kAVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
constexpr const char* kAVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
constexpr const char* kAVCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
constexpr const char* kAVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
// The frame size a preset delivers (High: 1280 x 720).
void CapturePresetSize(const std::string& preset, int32_t& width, int32_t& height);

struct AVFrameRateRange
{
    double minFrameRate = 0;
    double maxFrameRate = 0;
    // The shortest frame is that of the fastest rate.
    CMTime MinFrameDuration() const;
    CMTime MaxFrameDuration() const;
};

// What a test sets up for one device.
struct CaptureDeviceSetup
{
    std::string localizedName = "Camera";
    AVCaptureDevicePosition position = AVCaptureDevicePositionBack;
    // The device answers for its active format, and that format's ranges.
    bool hasActiveFormat = true;
    std::vector<AVFrameRateRange> frameRateRanges = {{2, 30}};
    bool canLockForConfiguration = true;
    // Whether the device has the active frame-duration properties.
    bool answersActiveFrameDurations = true;
    bool providesInput = true;
    std::vector<std::string> presets = {kAVCaptureSessionPreset352x288, kAVCaptureSessionPreset640x480,
                                        kAVCaptureSessionPreset1280x720, kAVCaptureSessionPreset1920x1080,
                                        kAVCaptureSessionPresetHigh};
    // Bytes each delivered row is padded with.
    int32_t rowPadding = 16;
};

class AVCaptureDevice : public MediaObject
{
public:
    // The video devices in the platform's order (held by the list).
    static std::vector<AVCaptureDevice*> VideoDevices();
    // Replaces the device list.
    static void SetDevices(const std::vector<CaptureDeviceSetup>& setups);

    // Capture authorization by media kind ("vide", "soun"): 0 not determined,
    // 1 restricted, 2 denied, 3 authorized; a class that does not answer the
    // query is asked nothing.
    static int32_t AuthorizationStatusForMediaType(const std::string& mediaType);
    static void SetAuthorizationStatus(const std::string& mediaType, int32_t status);
    static bool AnswersAuthorizationStatus();
    static void SetAnswersAuthorizationStatus(bool answers);
    // Back to a fresh platform: no devices, every kind authorized.
    static void Reset();

    const std::string& LocalizedName() const { return m_Setup.localizedName; }
    AVCaptureDevicePosition Position() const { return m_Setup.position; }
    const CaptureDeviceSetup& Setup() const { return m_Setup; }
    bool HasActiveFormat() const { return m_Setup.hasActiveFormat; }
    const std::vector<AVFrameRateRange>& ActiveFormatFrameRateRanges() const { return m_Setup.frameRateRanges; }

    bool LockForConfiguration();
    void UnlockForConfiguration();
    bool IsLockedForConfiguration() const { return m_Locked; }
    bool AnswersActiveFrameDurations() const { return m_Setup.answersActiveFrameDurations; }
    // Only while locked; the values set are kept with the count of sets.
    void SetActiveVideoMinFrameDuration(CMTime duration);
    void SetActiveVideoMaxFrameDuration(CMTime duration);
    CMTime ActiveVideoMinFrameDuration() const { return m_MinDuration; }
    CMTime ActiveVideoMaxFrameDuration() const { return m_MaxDuration; }
    int FrameDurationSetsOutsideLock() const { return m_SetsOutsideLock; }

private:
    explicit AVCaptureDevice(const CaptureDeviceSetup& setup) : m_Setup(setup) {}
    CaptureDeviceSetup m_Setup;
    bool m_Locked = false;
    CMTime m_MinDuration;
    CMTime m_MaxDuration;
    int m_SetsOutsideLock = 0;
};

class AVCaptureDeviceInput : public MediaObject
{
public:
    // Null when the device gives no input.
    static AVCaptureDeviceInput* Create(AVCaptureDevice* device);
    AVCaptureDevice* Device() const { return m_Device; }

private:
    explicit AVCaptureDeviceInput(AVCaptureDevice* device) : m_Device(device) {}
    ~AVCaptureDeviceInput() override { MediaRelease(m_Device); }
    AVCaptureDevice* m_Device;
};

class AVCaptureVideoDataOutput : public MediaObject
{
public:
    typedef std::function<void(CMSampleBuffer* sample)> SampleBufferDelegate;

    static AVCaptureVideoDataOutput* Create() { return new AVCaptureVideoDataOutput(); }
    bool alwaysDiscardsLateVideoFrames = false;
    // The pixel format asked for; 0 is the device's own.
    uint32_t pixelFormat = 0;
    CMTime minFrameDuration;
    // Frames are delivered to it on the main queue; an empty one takes it away.
    void SetSampleBufferDelegate(SampleBufferDelegate delegate) { m_Delegate = std::move(delegate); }
    bool HasDelegate() const { return static_cast<bool>(m_Delegate); }

private:
    friend class AVCaptureSession;
    AVCaptureVideoDataOutput() = default;
    SampleBufferDelegate m_Delegate;
};

class AVCaptureSession : public MediaObject
{
public:
    static AVCaptureSession* Create() { return new AVCaptureSession(); }
    // A preset the session's input device accepts (any while there is no input).
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset);
    const std::string& SessionPreset() const { return m_Preset; }
    bool CanAddInput(AVCaptureDeviceInput* input) const { return input != nullptr && m_Input == nullptr; }
    void AddInput(AVCaptureDeviceInput* input);
    void RemoveInput(AVCaptureDeviceInput* input);
    bool CanAddOutput(AVCaptureVideoDataOutput* output) const { return output != nullptr && m_Output == nullptr; }
    void AddOutput(AVCaptureVideoDataOutput* output);
    void RemoveOutput(AVCaptureVideoDataOutput* output);
    AVCaptureDeviceInput* Input() const { return m_Input; }
    AVCaptureVideoDataOutput* Output() const { return m_Output; }
    void StartRunning() { m_Running = m_Input != nullptr; }
    void StopRunning() { m_Running = false; }
    bool IsRunning() const { return m_Running; }

    // The sessions alive, oldest first (tests reach a controller's session).
    static std::vector<AVCaptureSession*> LiveSessions();
    // The camera takes a picture: while running, a synthetic frame (frame
    // number n, see MakeSyntheticFrame) of the preset's size in the output's
    // format is queued on the main queue for the output's delegate. False
    // when nothing was queued.
    bool CaptureFrame(int32_t frameNumber);
    int FramesDelivered() const { return m_Delivered; }

private:
    AVCaptureSession();
    ~AVCaptureSession() override;
    std::string m_Preset = kAVCaptureSessionPresetHigh;
    AVCaptureDeviceInput* m_Input = nullptr;
    AVCaptureVideoDataOutput* m_Output = nullptr;
    bool m_Running = false;
    int m_Delivered = 0;
};
