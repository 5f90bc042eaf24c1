/*
 * Shows a live camera through a table of callbacks, each tested before use, so that an unset one
 * just skips its step. Play starts a capture and hands its record to the start callback;
 * OnCameraFrame marks that record when a frame arrives, Update turns the mark into the updated
 * flag, and ReadPixels copies the frame to memory on demand. Whenever m_Capturing is true,
 * m_Capture and its controller are not null, which the methods rely on when they test the flag
 * alone. Stop and the destructor end the capture before they delete the record, because the start
 * callback was given its address.
 */
#include "Runtime/Graphics/WebCamTexture.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/CameraCaptureServices.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WebCamTexture, &ProduceObject<WebCamTexture>, false)

const char* const kNoWebcamMessage = "No available webcams are found. Either there is no webcam connected, or they "
                                     "are all in use by other applications (like Skype).";

namespace
{
constexpr int kMetalApiLevel = 4;

// The table is built on first use, so it can be set or read even while other static objects are
// still being initialized.
CameraCaptureServices& Services()
{
    static CameraCaptureServices s_Services;
    return s_Services;
}

bool OnMetal()
{
    return ReadGfxDeviceStartupInfo().apiLevel == kMetalApiLevel;
}
} // namespace

void SetCameraCaptureServices(const CameraCaptureServices& services)
{
    Services() = services;
}

const CameraCaptureServices& GetCameraCaptureServices()
{
    return Services();
}

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    // The shell must call no more into this texture.
    if (m_Capturing && Services().stop)
        Services().stop(m_Capture->controller);
    m_Capturing = false;
    // The record goes after the stop call, which still reads the controller from it. Without a
    // capture the pointer is null and the delete does nothing.
    delete m_Capture;
    m_Capture = nullptr;
}

std::vector<WebCamDevice> WebCamTexture::GetDevices()
{
    std::vector<WebCamDevice> devices;
    if (!Services().enumerateDevices)
        return devices;
    // The callback refers to the local list, so enumerateDevices has to make its calls before it
    // returns and must not keep the callback.
    Services().enumerateDevices([&devices](const char* name, bool frontFacing) {
        WebCamDevice device;
        device.name = name != nullptr ? name : "";
        device.frontFacing = frontFacing;
        // A repeated name gets " 1", then " 2" and so on appended to the name as extended so far.
        for (int suffix = 1;; ++suffix)
        {
            bool taken = false;
            for (const WebCamDevice& earlier : devices)
                taken = taken || earlier.name == device.name;
            if (!taken)
                break;
            // Three cameras called "Cam" become "Cam", "Cam 1" and "Cam 1 2": the third is first
            // extended to "Cam 1", found taken again, and extended once more.
            device.name += " " + std::to_string(suffix);
        }
        devices.push_back(device);
    });
    return devices;
}

// Lists the cameras anew on each call, so the index fits the list of that moment. The name has to
// match in its unique form, such as "Cam 1"; an unknown name does not fall back to the first
// camera, while an empty one selects it.
int WebCamTexture::FindDeviceIndex() const
{
    const std::vector<WebCamDevice> devices = GetDevices();
    if (!m_DeviceName.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
        {
            if (devices[i].name == m_DeviceName)
                return static_cast<int>(i);
        }
        // The name is data: it is never used as a format.
        ErrorStringObject("Cannot find webcam device " + m_DeviceName + ".", GetInstanceID());
        return -1;
    }
    ORVEL_GUARD_OBJECT(!devices.empty(), kNoWebcamMessage, GetInstanceID(), -1);
    return 0;
}

bool WebCamTexture::StartCapture()
{
    // A capturing texture keeps no CPU buffer of its own.
    SetReadable(false);
    const int index = FindDeviceIndex();
    // Leaves without touching a member, because the logging in FindDeviceIndex may have destroyed
    // the texture.
    if (index < 0)
        return false;
    // No older record is lost here: Play calls this only while not capturing, and then m_Capture
    // is null.
    auto* record = new CameraCaptureRecord();
    // The id is set before the start call, since OnCameraFrame registers frames under the id it
    // finds in the record.
    record->texture = m_TexID;
    m_Capture = record;
    void* controller = nullptr;
    // The frame rate is cut to a whole number, so 29.97 is requested as 29.
    if (Services().start)
        controller = Services().start(index, m_RequestedWidth, m_RequestedHeight,
                                      static_cast<int>(m_RequestedFrameRate), record);
    record->controller = controller;
    m_Capturing = controller != nullptr;
    // The flag is already false here, so Stop makes no stop call with a null controller and just
    // frees the record and the pixels.
    if (!m_Capturing)
        Stop();
    else if (OnMetal() && Services().bindPlaceholderTexture)
        Services().bindPlaceholderTexture(m_TexID);
    return m_Capturing;
}

void WebCamTexture::Play()
{
    if (m_Capturing)
    {
        if (Services().resume)
            Services().resume(m_Capture->controller);
    }
    else
    {
        // A device that is not found is logged, and a script log handler
        // may destroy the texture then.
        const ObjectLifeCheck life(*this);
        const bool started = StartCapture();
        if (!life.IsAlive())
            return;
        if (started && Services().resume)
            Services().resume(m_Capture->controller);
    }
    BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (m_Capturing && Services().pause)
        Services().pause(m_Capture->controller);
    BaseVideoTexture::Pause();
}

// Can be called repeatedly: after the first call the flag is false and the record null, so no
// second stop call is made.
void WebCamTexture::Stop()
{
    if (m_Capturing && Services().stop)
        Services().stop(m_Capture->controller);
    delete m_Capture;
    m_Capture = nullptr;
    m_Capturing = false;
    ReleasePixels();
    BaseVideoTexture::Stop();
}

// Works on the record alone and needs no texture object. Clearing pixelsRead makes the next
// ReadPixels fetch the new frame, and the marks are set even when there is no active device.
void WebCamTexture::OnCameraFrame(uint64_t nativeTexture, CameraCaptureRecord* record)
{
    if (record == nullptr)
        return;
    record->nativeTexture = nativeTexture;
    record->newFrame = true;
    record->pixelsRead = false;
    if (GfxDevice* device = GetActiveGfxDevice())
        device->RegisterNativeTexture(record->texture, nativeTexture);
}

void WebCamTexture::Update()
{
    // newFrame is a flag and not a count, so several frames arriving between two updates are shown
    // as one update.
    if (!m_Capturing || m_Capture == nullptr || !m_Capture->newFrame)
        return;
    int width = 0;
    int height = 0;
    if (Services().getSize)
        Services().getSize(m_Capture->controller, width, height);
    SetDataSize(width, height);
    // The padded size is fixed at the first frame.
    if (GetBufferWidth() == 0 || GetBufferHeight() == 0)
        SetPaddedAndBufferSize(width, height);
    if (!OnMetal())
    {
        if (GfxDevice* device = GetActiveGfxDevice())
        {
            // Each arriving frame registers a native texture under this id, so the filter and wrap
            // settings are given again for every new frame.
            device->SetTexture(kShaderFragment, 0, 0, m_TexID, kTexDim2D, INFINITY);
            device->SetTextureParams(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false, false);
        }
    }
    m_UpdatedThisFrame = true;
    m_Capture->newFrame = false;
}

uint32_t* WebCamTexture::ReadPixels()
{
    // The base version is named explicitly: this class's GetPixelBuffer calls ReadPixels, so a
    // virtual call would recurse without end.
    uint32_t* buffer = BaseVideoTexture::GetPixelBuffer();
    if (!m_Capturing || m_Capture == nullptr)
        return buffer;
    if (m_Capture->pixelsRead)
        return buffer;
    int width = 0;
    int height = 0;
    if (Services().getSize)
        Services().getSize(m_Capture->controller, width, height);
    SetDataSize(width, height);
    // At four bytes a pixel the byte count has to fit in an int: 32768 by 16384 is 536870912
    // pixels, one over the limit, and is refused. The product is formed in 64 bits so that the
    // test itself cannot overflow.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > INT32_MAX / 4)
        return buffer;
    // A buffer sized for another use (a guard row and column) cannot take the frame.
    if (buffer == nullptr || GetPaddedWidth() != width || GetPaddedHeight() != height || GetBufferWidth() != width ||
        GetBufferHeight() != height)
    {
        SetPaddedAndBufferSize(width, height);
        ReleasePixels();
        buffer = static_cast<uint32_t*>(AllocateWithLabel(static_cast<size_t>(width) * height * 4, 16, kMemTexture,
                                                          kAllocateOptionNone, __FILE__, __LINE__));
        AdoptPixelBuffer(buffer);
        if (buffer == nullptr)
            return nullptr;
    }
    if (Services().readToMemory)
        Services().readToMemory(m_Capture->controller, buffer, GetPaddedWidth(), GetPaddedHeight());
    // Set only after the read, so a call that left early over a bad size or a failed allocation is
    // tried again next time.
    m_Capture->pixelsRead = true;
    return buffer;
}

bool WebCamTexture::CanChangeReadable(bool readable)
{
    ORVEL_GUARD_OBJECT(!IsPlaying(), "Can't change readable state while already playing.", GetInstanceID(), false);
    if (readable)
        return true;
    // An unset callback counts as no support, so turning readable off is then refused with a
    // warning.
    if (Services().hasVideoTextureCache && Services().hasVideoTextureCache())
        return true;
    WarningStringObject("Can't change readable state because CVOpenGLESTextureCache is not supported.",
                        GetInstanceID());
    return false;
}

int WebCamTexture::GetVideoRotationAngle() const
{
    if (!m_Capturing || !Services().videoRotationDegrees)
        return 0;
    return Services().videoRotationDegrees(m_Capture->controller);
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    return m_Capturing && Services().verticallyMirrored && Services().verticallyMirrored(m_Capture->controller);
}

bool WebCamTexture::HasFrameTexture() const
{
    return m_Capturing && Services().frameTexture && Services().frameTexture(m_Capture->controller) != 0;
}
