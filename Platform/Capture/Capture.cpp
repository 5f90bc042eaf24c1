/*
 * Simulates camera capture on top of one process-wide record of devices, authorization answers and
 * live sessions. A device is wrapped in an input, and a session joins one input to one output.
 * While the session runs, each requested frame is built at the preset's size and queued on the
 * main run loop, where the output's delegate receives it. Objects are reference counted, and
 * whoever stores one holds a reference, except for the list of sessions.
 */
#include "Platform/Capture/Capture.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include "Platform/UIKit/RunLoop.h"

namespace
{
constexpr int32_t kAuthorized = 3;
constexpr int32_t kDurationTimescale = 1000000;

// The device list owns a reference to each entry. The session list owns none: sessions enter it in
// their constructor and leave it in their destructor, so its pointers are valid only while the
// sessions live.
struct CapturePlatform
{
    std::vector<AVCaptureDevice*> devices;
    std::map<std::string, int32_t> authorization;
    bool answersAuthorization = true;
    std::vector<AVCaptureSession*> sessions;
};

CapturePlatform& Platform()
{
    static CapturePlatform s_Platform;
    return s_Platform;
}

// Gives the length of one frame at a rate: 30 becomes 1/30 exactly, while 29.97 is rounded to
// 33367 millionths of a second.
CMTime DurationOfRate(double rate)
{
    // A rate that is no number, none or endless has no frame duration.
    if (!(rate > 0) || !std::isfinite(rate))
        return CMTime();
    // Whole rates give exact durations, as the platform's ranges report them,
    // as far as a timescale holds them.
    if (rate <= std::numeric_limits<int32_t>::max() && rate == std::floor(rate))
        return CMTimeMake(1, static_cast<int32_t>(rate));
    // Slower than one frame in the longest time: that longest time.
    const double ticks = kDurationTimescale / rate + 0.5;
    // The limit is 2 to the 63rd, the first double too large for int64_t; casting such a value
    // would be undefined.
    if (ticks >= 9223372036854775808.0)
        return CMTimeMake(std::numeric_limits<int64_t>::max(), kDurationTimescale);
    return CMTimeMake(static_cast<int64_t>(ticks), kDurationTimescale);
}
} // namespace

void CapturePresetSize(const std::string& preset, int32_t& width, int32_t& height)
{
    static const std::map<std::string, std::pair<int32_t, int32_t>> sizes = {
        {kAVCaptureSessionPreset352x288, {352, 288}},   {kAVCaptureSessionPreset640x480, {640, 480}},
        {kAVCaptureSessionPreset1280x720, {1280, 720}}, {kAVCaptureSessionPreset1920x1080, {1920, 1080}},
        {kAVCaptureSessionPresetHigh, {1280, 720}},
    };
    // An unlisted preset yields 0 by 0, so both outputs are set in either case.
    auto found = sizes.find(preset);
    width = found != sizes.end() ? found->second.first : 0;
    height = found != sizes.end() ? found->second.second : 0;
}

CMTime AVFrameRateRange::MinFrameDuration() const
{
    return DurationOfRate(maxFrameRate);
}

CMTime AVFrameRateRange::MaxFrameDuration() const
{
    return DurationOfRate(minFrameRate);
}

// ---- Devices and authorization ------------------------------------------------------
std::vector<AVCaptureDevice*> AVCaptureDevice::VideoDevices()
{
    return Platform().devices;
}

// The old devices lose only the list's reference, so one that an input still holds lives on after
// it has left the list.
void AVCaptureDevice::SetDevices(const std::vector<CaptureDeviceSetup>& setups)
{
    for (AVCaptureDevice* device : Platform().devices)
        device->Release();
    Platform().devices.clear();
    for (const CaptureDeviceSetup& setup : setups)
        Platform().devices.push_back(new AVCaptureDevice(setup));
}

int32_t AVCaptureDevice::AuthorizationStatusForMediaType(const std::string& mediaType)
{
    // A media type with no recorded status counts as authorized, which is why clearing the map is
    // enough for a reset.
    auto found = Platform().authorization.find(mediaType);
    return found != Platform().authorization.end() ? found->second : kAuthorized;
}

void AVCaptureDevice::SetAuthorizationStatus(const std::string& mediaType, int32_t status)
{
    Platform().authorization[mediaType] = status;
}

bool AVCaptureDevice::AnswersAuthorizationStatus()
{
    return Platform().answersAuthorization;
}

void AVCaptureDevice::SetAnswersAuthorizationStatus(bool answers)
{
    Platform().answersAuthorization = answers;
}

// Sessions are left alone: those alive stay listed and keep their inputs.
void AVCaptureDevice::Reset()
{
    SetDevices({});
    Platform().authorization.clear();
    Platform().answersAuthorization = true;
}

// The lock is a flag, not a count, so one unlock undoes any number of locks.
bool AVCaptureDevice::LockForConfiguration()
{
    if (!m_Setup.canLockForConfiguration)
        return false;
    m_Locked = true;
    return true;
}

void AVCaptureDevice::UnlockForConfiguration()
{
    m_Locked = false;
}

void AVCaptureDevice::SetActiveVideoMinFrameDuration(CMTime duration)
{
    if (!m_Locked)
    {
        // The value stays as it was. Both setters add to this one counter, so a test can tell that
        // a caller skipped the lock.
        ++m_SetsOutsideLock;
        return;
    }
    m_MinDuration = duration;
}

void AVCaptureDevice::SetActiveVideoMaxFrameDuration(CMTime duration)
{
    if (!m_Locked)
    {
        ++m_SetsOutsideLock;
        return;
    }
    m_MaxDuration = duration;
}

AVCaptureDeviceInput* AVCaptureDeviceInput::Create(AVCaptureDevice* device)
{
    if (device == nullptr || !device->Setup().providesInput)
        return nullptr;
    // This reference belongs to the input, whose destructor gives it back.
    device->Retain();
    return new AVCaptureDeviceInput(device);
}

// ---- Sessions -------------------------------------------------------------------
AVCaptureSession::AVCaptureSession()
{
    Platform().sessions.push_back(this);
}

AVCaptureSession::~AVCaptureSession()
{
    MediaRelease(m_Input);
    MediaRelease(m_Output);
    std::vector<AVCaptureSession*>& sessions = Platform().sessions;
    sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
}

std::vector<AVCaptureSession*> AVCaptureSession::LiveSessions()
{
    return Platform().sessions;
}

bool AVCaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    if (m_Input == nullptr)
        return true;
    const std::vector<std::string>& presets = m_Input->Device()->Setup().presets;
    return std::find(presets.begin(), presets.end(), preset) != presets.end();
}

// A preset the input's device does not list is ignored and the earlier one stays.
void AVCaptureSession::SetSessionPreset(const std::string& preset)
{
    if (CanSetSessionPreset(preset))
        m_Preset = preset;
}

// A session takes one input at a time; a second is ignored until the first is removed.
void AVCaptureSession::AddInput(AVCaptureDeviceInput* input)
{
    if (!CanAddInput(input))
        return;
    input->Retain();
    m_Input = input;
}

void AVCaptureSession::RemoveInput(AVCaptureDeviceInput* input)
{
    if (input == nullptr || input != m_Input)
        return;
    // The field is cleared before the release, which may destroy the input. Stopping here keeps
    // the rule that a running session has an input, on which CaptureFrame relies when it reads the
    // device.
    m_Input = nullptr;
    m_Running = false;
    input->Release();
}

void AVCaptureSession::AddOutput(AVCaptureVideoDataOutput* output)
{
    if (!CanAddOutput(output))
        return;
    output->Retain();
    m_Output = output;
}

void AVCaptureSession::RemoveOutput(AVCaptureVideoDataOutput* output)
{
    if (output == nullptr || output != m_Output)
        return;
    // Unlike losing the input, this does not stop the session, so CaptureFrame checks for an
    // output itself.
    m_Output = nullptr;
    output->Release();
}

bool AVCaptureSession::CaptureFrame(int32_t frameNumber)
{
    if (!m_Running || m_Output == nullptr || !m_Output->HasDelegate())
        return false;
    int32_t width = 0, height = 0;
    CapturePresetSize(m_Preset, width, height);
    CVPixelBuffer* image = MakeSyntheticFrame(width, height, frameNumber, m_Input->Device()->Setup().rowPadding);
    if (image == nullptr)
        return false;
    // Timestamps count thirtieths of a second whatever the device's rate: frame 45 is stamped 1.5
    // seconds.
    CMSampleBuffer* sample = CMSampleBuffer::Create(image, CMTimeMake(frameNumber, 30));
    MediaRelease(image);
    // The queued block uses this session later, so it holds a reference until its last statement.
    Retain();
    RunLoop::Main().DispatchAsync([this, sample] {
        // A session stopped or rewired meanwhile drops the frame.
        if (m_Running && m_Output != nullptr && m_Output->HasDelegate())
        {
            // Counts frames handed to a delegate, not frames queued, so a dropped one does not
            // show.
            ++m_Delivered;
            AVCaptureVideoDataOutput* output = m_Output;
            // The delegate may remove the output from the session, which could otherwise destroy
            // it during the call.
            output->Retain();
            // A copy runs: the delegate may take itself away (or put another in
            // its place) while it runs, which would destroy what is running.
            const AVCaptureVideoDataOutput::SampleBufferDelegate delegate = output->m_Delegate;
            delegate(sample);
            output->Release();
        }
        // Runs for dropped frames too. The session's own release comes last because it may destroy
        // the object this block works on.
        MediaRelease(sample);
        Release();
    });
    // True means the frame was queued; it can still be dropped when the block runs.
    return true;
}
