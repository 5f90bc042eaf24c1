#pragma once
#include <string>
#include <vector>
#include "Runtime/Graphics/VideoTextures.h"

// One entry of the camera list handed to scripts.
struct WebCamDevice
{
    std::string name;
    bool frontFacing = false;
};

// One running capture, owned by its texture.
struct CameraCaptureRecord
{
    void* controller = nullptr;
    uint64_t nativeTexture = 0;
    TextureID texture;
    bool newFrame = false;
    bool pixelsRead = false;
};

// A video texture showing the live image of a device camera. The shell
// captures frames and hands each one over as a GPU texture, which the
// texture registers under its own id, so materials drawing it sample the
// latest frame without a copy. On request the frame is read into memory.
class WebCamTexture : public BaseVideoTexture
{
    ORVEL_OBJECT_CLASS(WebCamTexture, Texture, 158)
public:
    WebCamTexture(MemoryLabel label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The cameras with names made unique (" 1", " 2" appended to repeats).
    static std::vector<WebCamDevice> GetDevices();
    // The shell's capture delegate: a frame arrived for the record's texture.
    static void OnCameraFrame(uint64_t nativeTexture, CameraCaptureRecord* record);

    void SetDeviceName(const std::string& name) { m_DeviceName = name; }
    const std::string& GetDeviceName() const { return m_DeviceName; }
    void SetRequestedSize(int width, int height)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    void SetRequestedFrameRate(float rate) { m_RequestedFrameRate = rate; }
    bool IsCapturing() const { return m_Capturing; }
    const CameraCaptureRecord* GetCaptureRecord() const { return m_Capture; }

    uint32_t* GetPixelBuffer() override { return ReadPixels(); }
    // The last frame in memory, BGRA rows as captured; read once per frame.
    uint32_t* ReadPixels();
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    // Whether the camera's texture is flipped vertically (false while not capturing).
    bool IsVideoVerticallyMirrored() const;
    bool HasFrameTexture() const override;
    TextureFormat GetPixelFormat() const override { return BGRA32; }
    bool CanChangeReadable(bool readable) override;

    // The camera's index in the list; -1 (logged) when there is none.
    int FindDeviceIndex() const;

private:
    bool StartCapture();

    std::string m_DeviceName;
    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFrameRate = 0.0F;
    bool m_Capturing = false;
    CameraCaptureRecord* m_Capture = nullptr;
};

extern const char* const kNoWebcamMessage;
