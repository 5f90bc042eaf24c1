// Decoders over data that arrives while they read.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include "Platform/AudioKit/AudioKitDecoder.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// Bytes in memory of which only the first `arrived` are there yet: reads past
// them answer not ready, as a download does.
class ArrivingBytesSource final : public AudioKitByteSource
{
public:
    explicit ArrivingBytesSource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), arrived(m_Bytes.size()) {}
    int Read(void* buffer, uint32_t size, uint32_t* bytesRead) override
    {
        *bytesRead = 0;
        if (m_Position >= m_Bytes.size())
            return kAudioKitErrFileEndOfData;
        if (m_Position >= arrived)
            return kAudioKitErrNotReady;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(arrived - m_Position, size));
        std::memcpy(buffer, m_Bytes.data() + m_Position, n);
        m_Position += n;
        *bytesRead = n;
        return n < size && arrived == m_Bytes.size() ? kAudioKitErrFileEndOfData : kAudioKitOk;
    }
    int Seek(uint64_t position) override
    {
        if (position > arrived)
            return kAudioKitErrFileCouldNotSeek;
        m_Position = position;
        return kAudioKitOk;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;

public:
    uint64_t arrived;
};

std::vector<float> DecodeFrames(AudioKitDecoder& decoder, uint32_t frames, int channels, int* result)
{
    std::vector<float> out(size_t(frames) * channels);
    uint32_t got = 0;
    *result = decoder.Read(out.data(), frames, &got);
    out.resize(size_t(got) * channels);
    return out;
}
} // namespace

// A read that runs out of data in the middle of a frame goes on from that
// frame once the rest has come: the frames after it are not shifted.
TEST(AudioKitDecoderArriving, AFrameCutByTheDataSoFarIsReadWholeLater)
{
    const int channels = 2;
    const uint32_t frames = 1000;
    const std::vector<uint8_t> wav = MakeWav(SineWave(440, frames * channels), channels, kAudioKitSampleRate, 16);
    const std::vector<uint8_t> pcm(wav.begin() + 44, wav.end());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t dataStart;
        bool raw;
    };
    const Case cases[] = {{"wav", wav, 44, false}, {"raw", pcm, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto open = [&](ArrivingBytesSource& source) {
            AudioKitDecoder* decoder = c.raw
                                           ? AudioKitNewRawDecoder(source, channels, kAudioKitSampleRate, kAudioKitFormatPCM16)
                                           : AudioKitNewWavDecoder(source);
            EXPECT_EQ(decoder->Open(), kAudioKitOk);
            decoder->patienceMs = 20;
            return decoder;
        };
        ArrivingBytesSource whole(c.bytes);
        AudioKitDecoder* reference = open(whole);
        int result = 0;
        const std::vector<float> expected = DecodeFrames(*reference, frames, channels, &result);
        ASSERT_EQ(expected.size(), size_t(frames) * channels);
        AudioKitDestroyDecoder(reference);

        ArrivingBytesSource arriving(c.bytes);
        AudioKitDecoder* decoder = open(arriving);
        // 250 frames and three bytes of the next one.
        arriving.arrived = c.dataStart + 250 * 4 + 3;
        std::vector<float> out = DecodeFrames(*decoder, frames, channels, &result);
        EXPECT_EQ(result, kAudioKitErrNotReady);
        EXPECT_EQ(out.size(), 250u * channels);
        arriving.arrived = c.bytes.size();
        const std::vector<float> rest = DecodeFrames(*decoder, frames, channels, &result);
        out.insert(out.end(), rest.begin(), rest.end());
        ASSERT_EQ(out.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); ++i)
            differing += out[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        AudioKitDestroyDecoder(decoder);
    }
}

// The cleaning every float decoding path shares (PCM float, Ogg Vorbis):
// finite samples pass untouched, however loud or small; only NaN and the
// infinities become silence.
TEST(AudioKitDecoderFloat, SampleCleaningSilencesExactlyTheSamplesThatAreNotFinite)
{
    using Limits = std::numeric_limits<float>;
    const struct
    {
        float in;
        float out;
    } cases[] = {{0.25F, 0.25F},
                 {-1.0F, -1.0F},
                 {Limits::max(), Limits::max()},
                 {-Limits::max(), -Limits::max()},
                 {Limits::denorm_min(), Limits::denorm_min()},
                 {Limits::infinity(), 0.0F},
                 {-Limits::infinity(), 0.0F},
                 {Limits::quiet_NaN(), 0.0F},
                 {-Limits::quiet_NaN(), 0.0F}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AudioKitCleanSample(c.in), c.out);
    }
}

// Float samples that are not numbers or are infinite decode as silence: an
// infinity would stay for good in the feedback of an echo or reverb and turn
// everything mixed through it into NaN.
TEST(AudioKitDecoderFloat, NonFiniteSamplesDecodeAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> damaged = {0.25F, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -0.5F};
    const std::vector<float> expected = {0.25F, 0.0F, 0.0F, 0.0F, -0.5F};
    std::vector<uint8_t> wav = MakeWav(std::vector<float>(damaged.size()), 1, kAudioKitSampleRate, 32, true);
    std::memcpy(wav.data() + 44, damaged.data(), damaged.size() * sizeof(float));
    const std::vector<uint8_t> pcm(wav.begin() + 44, wav.end());
    for (bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw" : "wav");
        ArrivingBytesSource source(raw ? pcm : wav);
        AudioKitDecoder* decoder = raw ? AudioKitNewRawDecoder(source, 1, kAudioKitSampleRate, kAudioKitFormatPCMFloat)
                                       : AudioKitNewWavDecoder(source);
        ASSERT_EQ(decoder->Open(), kAudioKitOk);
        int result = 0;
        const std::vector<float> out = DecodeFrames(*decoder, uint32_t(damaged.size()), 1, &result);
        EXPECT_EQ(out, expected);
        AudioKitDestroyDecoder(decoder);
    }
}
