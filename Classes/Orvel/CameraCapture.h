#pragma once
#include <cstdint>
#include <string>
#include "Classes/Orvel/CMVideoSampling.h"

class AVCaptureDevice;
class AVCaptureSession;
class AVCaptureDeviceInput;
class AVCaptureVideoDataOutput;
class CMSampleBuffer;
struct AVFrameRateRange;

// The shell's camera capture: the platform's capture devices, one capture
// controller per playing webcam texture (session preset and frame rate
// picked from the request, every frame turned into a texture through the
// video sampling and handed to the engine), and the C functions the engine
// reaches them through. Frames arrive on the main queue, so everything runs
// on the main thread.
class CameraCaptureController
{
public:
    CameraCaptureController() = default;
    ~CameraCaptureController();
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    // Configures a session for the device (not running yet); false when
    // capture is denied, the device gives no input, or its active format
    // lists no frame-rate range.
    bool InitCapture(AVCaptureDevice* device, int width, int height, float frameRate);
    // The preset of the nearest width the session can use (the first of two
    // equally near); the high-quality preset, logged, when it can use none.
    std::string PickPresetFromWidth(int width, int height) const;
    // The first nearest range of the device's active format; null without
    // an active format; the first range, logged, when none was nearer than
    // infinity.
    const AVFrameRateRange* PickFrameRateRange(float rate) const;

    void Start();
    void Pause();
    // Stops the session and lets the device, input, output and the video
    // sampling go.
    void Stop();

    // A frame from the session's output.
    void CaptureOutput(CMSampleBuffer* sample);
    // The latest frame, bottom row first, width x 4 bytes a row (BGRA); a
    // size other than the frame's is logged and copies nothing.
    void ReadToMemory(void* destination, int width, int height);
    int VideoRotationDegrees() const;
    bool IsVerticallyMirrored() const;
    uint64_t FrameTexture() { return LastSampledVideoTexture(&m_VideoSampling); }

    AVCaptureDevice* CaptureDevice() const { return m_CaptureDevice; }
    AVCaptureSession* CaptureSession() const { return m_CaptureSession; }
    AVCaptureDeviceInput* CaptureInput() const { return m_CaptureInput; }
    AVCaptureVideoDataOutput* CaptureVideoOutput() const { return m_CaptureOutput; }
    const CMVideoSampling& VideoSampling() const { return m_VideoSampling; }
    uint64_t Width() const { return m_Width; }
    uint64_t Height() const { return m_Height; }
    void* UserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

private:
    AVCaptureDevice* m_CaptureDevice = nullptr;
    AVCaptureSession* m_CaptureSession = nullptr;
    AVCaptureDeviceInput* m_CaptureInput = nullptr;
    AVCaptureVideoDataOutput* m_CaptureOutput = nullptr;
    CMVideoSampling m_VideoSampling;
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
