#include <SDL2/SDL.h>
#include <chrono>
#include <cstring>
#include <system_error>
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioKitInspection.h"

// The outputs: the sound device through SDL2 (its callback thread mixes), a
// real-time thread that mixes into nothing, and two manual-clock sinks (the
// capture and the WAV file) mixed by MixFrames on the caller's thread.

namespace
{
std::mutex g_SdlLock;
int g_SdlUsers = 0;

bool AcquireSdlAudio()
{
    std::lock_guard<std::mutex> guard(g_SdlLock);
    if (g_SdlUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    ++g_SdlUsers;
    return true;
}

void ReleaseSdlAudio()
{
    std::lock_guard<std::mutex> guard(g_SdlLock);
    if (g_SdlUsers > 0 && --g_SdlUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixCallback(void* user, Uint8* stream, int length)
{
    auto* system = static_cast<AudioKitSystemImpl*>(user);
    system->Mix(reinterpret_cast<float*>(stream), static_cast<uint32_t>(length / (sizeof(float) * 2)), false);
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
}

// 32-bit float stereo at the mix rate; the sizes are written when the file
// closes. False when the file refused it (flushed, so a full disk shows here).
bool WriteWavHeader(FILE* file, uint64_t frames)
{
    uint8_t header[44] = {};
    uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(frames * 8, 0xFFFFFFFFu - 36));
    std::memcpy(header, "RIFF", 4);
    WriteLE32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    WriteLE32(header + 16, 16);
    header[20] = 3;  // IEEE float
    header[22] = 2;
    WriteLE32(header + 24, kAudioKitSampleRate);
    WriteLE32(header + 28, kAudioKitSampleRate * 8);
    header[32] = 8;
    header[34] = 32;
    std::memcpy(header + 36, "data", 4);
    WriteLE32(header + 40, dataBytes);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof(header), file) == sizeof(header) &&
           std::fseek(file, 0, SEEK_END) == 0 && std::fflush(file) == 0;
}

bool UsesDevice(int output)
{
    return output == kAudioKitOutputAutoDetect || output == kAudioKitOutputDevice;
}
}

int AudioKitSystemImpl::StartOutput()
{
    int chosen = requestedOutput;
    if (UsesDevice(chosen))
    {
        if (AcquireSdlAudio())
        {
            SDL_AudioSpec want{};
            want.freq = kAudioKitSampleRate;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = static_cast<Uint16>(dspBufferLength);
            want.callback = SdlMixCallback;
            want.userdata = this;
            SDL_AudioSpec have{};
            // SDL converts to whatever the device takes: the mix keeps its format.
            sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (sdlDevice == 0)
                ReleaseSdlAudio();
            // SDL announces the devices present at its start as arrivals:
            // they are the list this device was chosen from, not a change.
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
        }
        if (sdlDevice != 0)
        {
            ++outputOpens;
            output = kAudioKitOutputDevice;
            SDL_PauseAudioDevice(sdlDevice, 0);
            return kAudioKitOk;
        }
        if (chosen == kAudioKitOutputDevice)
            return kAudioKitErrOutputInit;
        chosen = kAudioKitOutputNoSound;  // no device: the mixer still runs
    }
    output = chosen;
    if (chosen == kAudioKitOutputNoSound)
    {
        realTimeStop = false;
        try
        {
            realTimeThread = std::thread([this] {
                auto period = std::chrono::nanoseconds(int64_t(dspBufferLength) * 1000000000 / kAudioKitSampleRate);
                auto next = std::chrono::steady_clock::now();
                while (!realTimeStop.load())
                {
                    Mix(nullptr, dspBufferLength, false);
                    next += period;
                    std::this_thread::sleep_until(next);
                }
            });
        }
        catch (const std::system_error&)
        {
            // Without its thread this output would never mix: it fails to start.
            return kAudioKitErrOutputInit;
        }
        ++outputOpens;
    }
    else if (chosen == kAudioKitOutputWavFile)
    {
        if (outputFile[0] == 0)
            return kAudioKitErrInvalidParam;
        std::lock_guard<std::mutex> sink(wavLock);
        wavFile = std::fopen(outputFile, "wb");
        if (!wavFile)
            return kAudioKitErrOutputInit;
        if (!WriteWavHeader(wavFile, 0))
        {
            // A file that cannot take its header would take no mix either.
            std::fclose(wavFile);
            wavFile = nullptr;
            return kAudioKitErrOutputInit;
        }
        ++outputOpens;
        wavFrames = 0;
        wavFailed = false;
    }
    return kAudioKitOk;
}

int AudioKitSystemImpl::StopOutput()
{
    bool writing = false;
    {
        std::lock_guard<std::mutex> sink(wavLock);
        writing = wavFile != nullptr;
    }
    if (sdlDevice || realTimeThread.joinable() || writing)
        ++outputCloses;
    if (sdlDevice)
    {
        SDL_CloseAudioDevice(sdlDevice);  // waits for the callback to return
        sdlDevice = 0;
        ReleaseSdlAudio();
    }
    if (realTimeThread.joinable())
    {
        realTimeStop = true;
        realTimeThread.join();
    }
    std::lock_guard<std::mutex> sink(wavLock);
    if (!wavFile)
        return kAudioKitOk;
    const bool headerWritten = WriteWavHeader(wavFile, wavFrames);
    const bool closed = std::fclose(wavFile) == 0;
    wavFile = nullptr;
    const bool whole = headerWritten && closed && !wavFailed;
    wavFailed = false;
    return whole ? kAudioKitOk : kAudioKitErrOutputDriver;
}

int AudioKitSystem::MixFrames(unsigned int frameCount, float* out)
{
    AudioKitSystemImpl* self = Impl(this);
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->initialized)
            return kAudioKitErrUninitialized;
        if (self->output != kAudioKitOutputCapture && self->output != kAudioKitOutputWavFile)
            return kAudioKitErrBadCommand;
    }
    // The mix takes the lock itself, once, so that it can free it for reads.
    self->Mix(out, frameCount, true);
    std::lock_guard<std::mutex> sink(self->wavLock);
    return self->wavFailed ? kAudioKitErrOutputDriver : kAudioKitOk;
}

int AudioKitSystem::Update()
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("Update");
    bool deviceChanged = false;
    {
        // Once a frame: SDL's events are the main thread's, so the mixer's lock is not taken.
        if (self->sdlDevice.load() != 0)
        {
            // Device arrivals and removals come as SDL events; only those are taken.
            SDL_PumpEvents();
            SDL_Event events[8];
            int count;
            while ((count = SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0)
                for (int i = 0; i < count; ++i)
                    deviceChanged |= events[i].adevice.iscapture == 0;
        }
    }
    if (deviceChanged)
        AudioKitRaiseDeviceListChanged(this);
    AudioKitReportStreamTrouble(this);
    return kAudioKitOk;
}

int AudioKitSystem::GetNumDrivers(int* count)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("GetNumDrivers");
    if (!count)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    int output = self->initialized ? self->output : self->requestedOutput;
    if (!UsesDevice(output))
    {
        *count = 1;  // the null, capture and file outputs have one driver each
        return kAudioKitOk;
    }
    *count = 0;
    if (AcquireSdlAudio())
    {
        int devices = SDL_GetNumAudioDevices(0);
        // Drivers that only offer a default device list none but can still open it.
        *count = devices > 0 ? devices : (SDL_GetCurrentAudioDriver() ? 1 : 0);
        ReleaseSdlAudio();
    }
    return kAudioKitOk;
}

int AudioKitSystem::GetDriver(int* driver)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("GetDriver");
    if (!driver)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *driver = self->driver;
    return kAudioKitOk;
}

int AudioKitSystem::SetDriver(int driver)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetDriver");
    if (driver != 0)
        return kAudioKitErrInvalidParam;  // the default device only
    bool reopen = false;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        self->driver = driver;
        reopen = self->initialized && self->sdlDevice;
    }
    if (!reopen)
        return kAudioKitOk;
    // Switch to the current default device. SDL's audio stays up between
    // the two: started again, it would announce every device once more.
    const bool held = AcquireSdlAudio();
    self->StopOutput();
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    int requested = self->requestedOutput;
    self->requestedOutput = kAudioKitOutputDevice;
    int result = self->StartOutput();
    self->requestedOutput = requested;
    if (held)
        ReleaseSdlAudio();
    return result;
}

int AudioKitSystem::GetDriverCaps(int driver, uint32_t* caps, int* outputRate, int* speakerMode)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("GetDriverCaps");
    if (driver != 0)
        return kAudioKitErrInvalidParam;
    int channels = 2;
    int rate = kAudioKitSampleRate;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        int output = self->initialized ? self->output : self->requestedOutput;
        if (UsesDevice(output) && AcquireSdlAudio())
        {
#if SDL_VERSION_ATLEAST(2, 0, 16)
            SDL_AudioSpec spec{};
            if (SDL_GetAudioDeviceSpec(0, 0, &spec) == 0)
            {
                channels = spec.channels;
                rate = spec.freq;
            }
#endif
            ReleaseSdlAudio();
        }
    }
    if (caps)
        *caps = 0;
    if (outputRate)
        *outputRate = rate;
    if (speakerMode)
        *speakerMode = channels == 1 ? 1 : channels == 4 ? 3 : channels == 6 ? 5 : channels == 8 ? 6 : 2;
    return kAudioKitOk;
}
