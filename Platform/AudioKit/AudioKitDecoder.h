#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include "Platform/AudioKit/AudioKitByteSource.h"
#include "Platform/AudioKit/AudioKitMemory.h"

struct AudioKitSoundFormat
{
    int type = kAudioKitSoundTypeUnknown;
    int format = kAudioKitFormatNone;
    int channels = 0;
    int bits = 0;
    int frequency = 0;
    uint64_t lengthFrames = 0;
    bool lengthKnown = true;
    // The length comes from going through the whole song (a tracker module's
    // patterns), not from a header's claim.
    bool lengthMeasured = false;
};

// Turns a byte source into interleaved float frames.
class AudioKitDecoder
{
public:
    explicit AudioKitDecoder(AudioKitByteSource& source) : m_Source(source) {}
    virtual ~AudioKitDecoder() = default;
    // Reads the header; fills Format().
    virtual int Open() = 0;
    // Reads up to frameCount frames; kAudioKitErrFileEndOfData once the data ends.
    virtual int Read(float* out, uint32_t frameCount, uint32_t* framesRead) = 0;
    virtual int SeekFrame(uint64_t frame) = 0;
    // Told before each read whether the playing channel loops; a decoder with
    // a loop of its own (a module's restart position) follows it.
    virtual void SetLooping(bool) {}
    const AudioKitSoundFormat& Format() const { return m_Format; }
    // Damage the decoder found and stepped over (bytes that form no part of
    // the data, a part of it missing): what decodes still comes out, but the
    // data is not whole. Stays raised once found.
    bool FoundDamage() const { return m_FoundDamage; }

    // Raised to end the waits for data that has not arrived.
    const std::atomic<bool>* stop = nullptr;
    // How long a read waits for bytes that have not arrived before it answers
    // kAudioKitErrNotReady with the frames it decoded (an MPEG frame begun is
    // waited for as long as kLongPatienceMs: its bytes cannot be read again).
    // A stream over a download still arriving waits only briefly, so that the
    // mixer plays what has been decoded while the rest is awaited.
    static constexpr int kLongPatienceMs = 10000;
    int patienceMs = kLongPatienceMs;
    // Set before Open: take the exact length even where that costs a pass
    // over the data.
    bool accurateLength = false;

protected:
    // A codec's format, told as 16-bit PCM; a negative length is unknown.
    void SetCodecFormat(int type, int channels, int frequency, int64_t lengthFrames)
    {
        m_Format.type = type;
        m_Format.format = kAudioKitFormatPCM16;
        m_Format.bits = 16;
        m_Format.channels = channels;
        m_Format.frequency = frequency;
        m_Format.lengthKnown = lengthFrames >= 0;
        m_Format.lengthFrames = lengthFrames >= 0 ? static_cast<uint64_t>(lengthFrames) : 0;
    }

    void NoteDamage() { m_FoundDamage = true; }

    AudioKitByteSource& m_Source;
    AudioKitSoundFormat m_Format;

private:
    bool m_FoundDamage = false;
};

// The decoder for a source's data: the type the first bytes show, else the
// suggested type. Answers kAudioKitErrFormat for types without a decoder
// (the platform's audio queue, suggested as such, is one).
int AudioKitCreateDecoder(AudioKitByteSource& source, int suggestedType, bool raw, const AudioKitCreateSoundInfo* info,
                          const std::atomic<bool>* stop, AudioKitDecoder** decoder, bool accurateLength = false);
void AudioKitDestroyDecoder(AudioKitDecoder* decoder);

AudioKitDecoder* AudioKitNewWavDecoder(AudioKitByteSource& source);
AudioKitDecoder* AudioKitNewOggDecoder(AudioKitByteSource& source);
AudioKitDecoder* AudioKitNewMpegDecoder(AudioKitByteSource& source);
AudioKitDecoder* AudioKitNewTrackerDecoder(AudioKitByteSource& source);
// Whether the head of a file is a tracker module (fileSize may be unknown).
bool AudioKitLooksLikeTracker(const uint8_t* head, size_t size, uint64_t fileSize);
size_t AudioKitTrackerProbeSize();
AudioKitDecoder* AudioKitNewRawDecoder(AudioKitByteSource& source, int channels, int frequency, int format);

// A decoded float sample as the mix takes it: a NaN or an infinity from
// damaged data becomes silence, since an infinity would stay in an effect's
// feedback and turn to NaN there.
inline float AudioKitCleanSample(float v) { return std::isfinite(v) ? v : 0.0f; }

// Converts packed PCM of a sample format to floats.
void AudioKitConvertToFloat(const uint8_t* in, int format, uint64_t sampleCount, float* out);
int AudioKitBytesPerSample(int format);
