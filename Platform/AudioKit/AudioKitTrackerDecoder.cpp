#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKitDecoder.h"
#include "Platform/AudioKit/AudioKitInternal.h"

namespace
{
// A module is read whole into memory: its patterns refer back and forth.
constexpr uint64_t kTrackerMaxModuleBytes = uint64_t(64) << 20;

int TrackerTypeFromName(const char* name)
{
    if (!name)
        return kAudioKitSoundTypeUnknown;
    if (std::strcmp(name, "mod") == 0)
        return kAudioKitSoundTypeMOD;
    if (std::strcmp(name, "s3m") == 0)
        return kAudioKitSoundTypeS3M;
    if (std::strcmp(name, "xm") == 0)
        return kAudioKitSoundTypeXM;
    if (std::strcmp(name, "it") == 0 || std::strcmp(name, "mptm") == 0)
        return kAudioKitSoundTypeIT;
    return kAudioKitSoundTypeUnknown;
}

// Tracker modules (MOD, S3M, XM, IT) rendered by libopenmpt to stereo floats
// at the mix rate.
class TrackerDecoder final : public AudioKitDecoder
{
public:
    using AudioKitDecoder::AudioKitDecoder;

    ~TrackerDecoder() override
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
    }

    int Open() override
    {
        AudioKitVectorOf<uint8_t, kAudioKitMemoryStreamDecode> bytes;
        int result = ReadWhole(bytes);
        if (result != kAudioKitOk)
            return result;
        int error = 0;
        const char* message = nullptr;
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr,
                                                      &openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
        openmpt_free_string(message);
        if (!m_Module)
            return kAudioKitErrFormat;
        const char* name = openmpt_module_get_metadata(m_Module, "type");
        int type = TrackerTypeFromName(name);
        openmpt_free_string(name);
        if (type == kAudioKitSoundTypeUnknown)
            return kAudioKitErrFormat;  // a module format the kit does not play
        openmpt_module_set_repeat_count(m_Module, 0);
        double seconds = openmpt_module_get_duration_seconds(m_Module);
        if (!(seconds > 0) || seconds > 24.0 * 3600.0)
            return kAudioKitErrFileBad;
        SetCodecFormat(type, 2, kAudioKitSampleRate, std::llround(seconds * kAudioKitSampleRate));
        m_Format.lengthMeasured = true;
        return kAudioKitOk;
    }

    int Read(float* out, uint32_t frameCount, uint32_t* framesRead) override
    {
        // Played once, the module ends with its song: the renderer's short
        // tail after the last row is not part of the sound.
        uint32_t want = frameCount;
        if (!m_Looping)
            want = static_cast<uint32_t>(std::min<uint64_t>(frameCount, m_Format.lengthFrames - std::min(m_Position, m_Format.lengthFrames)));
        uint32_t done = 0;
        while (done < want)
        {
            size_t n = openmpt_module_read_interleaved_float_stereo(m_Module, kAudioKitSampleRate, want - done,
                                                                    out + size_t(done) * 2);
            if (n == 0)
                break;
            done += static_cast<uint32_t>(n);
        }
        m_Position += done;
        // Tests stand in for a renderer gone wrong: "TrackerRender" set to a
        // code fills what was rendered with infinities and NaN.
        if (AudioKitInjectedFailure("TrackerRender") != 0)
            for (size_t i = 0, n = size_t(done) * 2; i < n; ++i)
                out[i] = i % 3 == 0 ? INFINITY : i % 3 == 1 ? -INFINITY : NAN;
        // A sample that is not a number, or an infinity, would stay in every
        // sum the mixer and the reverb lines make of it: it is silence.
        for (size_t i = 0, n = size_t(done) * 2; i < n; ++i)
            if (!std::isfinite(out[i]))
                out[i] = 0.0f;
        *framesRead = done;
        return done < frameCount ? kAudioKitErrFileEndOfData : kAudioKitOk;
    }

    int SeekFrame(uint64_t frame) override
    {
        openmpt_module_set_position_seconds(m_Module, double(frame) / kAudioKitSampleRate);
        m_Position = frame;
        return kAudioKitOk;
    }

    // Looping goes through the module's own restart position.
    void SetLooping(bool loop) override
    {
        if (loop == m_Looping)
            return;
        m_Looping = loop;
        openmpt_module_set_repeat_count(m_Module, loop ? -1 : 0);
        if (loop)
            return;
        // Back to one pass: the position counts within the current one.
        double at = openmpt_module_get_position_seconds(m_Module);
        m_Position = static_cast<uint64_t>(std::llround(std::max(0.0, at) * kAudioKitSampleRate));
    }

private:
    int ReadWhole(AudioKitVectorOf<uint8_t, kAudioKitMemoryStreamDecode>& bytes)
    {
        const uint64_t size = m_Source.Size();
        const uint64_t chunk = 65536;
        if (size != AudioKitByteSource::kUnknownSize)
        {
            if (size - m_Source.Tell() > kTrackerMaxModuleBytes)
                return kAudioKitErrMemory;
            if (!AudioKitTryReserve(bytes, size_t(size - m_Source.Tell())))
                return kAudioKitErrMemory;
        }
        for (;;)
        {
            if (bytes.size() >= kTrackerMaxModuleBytes)
                return kAudioKitErrMemory;
            size_t at = bytes.size();
            if (!AudioKitTryResize(bytes, at + chunk))
                return kAudioKitErrMemory;
            uint32_t got = 0;
            int result = m_Source.ReadRetrying(bytes.data() + at, uint32_t(chunk), &got, stop, patienceMs);
            bytes.resize(at + got);
            if (result == kAudioKitErrFileEndOfData)
                break;
            if (result != kAudioKitOk)
                return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;
        }
        return bytes.empty() ? kAudioKitErrFormat : kAudioKitOk;
    }

    openmpt_module* m_Module = nullptr;
    uint64_t m_Position = 0;  // frames rendered since the start of the current pass
    bool m_Looping = false;
};
}

bool AudioKitLooksLikeTracker(const uint8_t* head, size_t size, uint64_t fileSize)
{
    int error = 0;
    const char* message = nullptr;
    int probe = fileSize == AudioKitByteSource::kUnknownSize
                    ? openmpt_probe_file_header_without_filesize(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, head, size,
                                                                 &openmpt_log_func_silent, nullptr,
                                                                 &openmpt_error_func_ignore, nullptr, &error, &message)
                    : openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, head, size, fileSize,
                                                &openmpt_log_func_silent, nullptr, &openmpt_error_func_ignore, nullptr,
                                                &error, &message);
    openmpt_free_string(message);
    return probe == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

size_t AudioKitTrackerProbeSize()
{
    return openmpt_probe_file_header_get_recommended_size();
}

AudioKitDecoder* AudioKitNewTrackerDecoder(AudioKitByteSource& source)
{
    return AudioKitNew<TrackerDecoder>(kAudioKitMemoryStreamDecode, source);
}
