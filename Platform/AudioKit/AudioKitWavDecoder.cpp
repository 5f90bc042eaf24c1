/*
 * Turns WAVE files and headerless PCM into interleaved floats, pulling the bytes from a source
 * piece by piece. Open has to succeed before Read or SeekFrame, because it sets the block align
 * and the data start that both of them compute with. Read fetches at most 4096 raw bytes per step
 * and converts whole frames only, so a frame that arrives in parts does not shift the channels of
 * what follows. When the source has no bytes yet, its not-ready code goes back to the caller
 * instead of being turned into a file error.
 */
#include <algorithm>
#include <cstring>
#include "Platform/AudioKit/AudioKitDecoder.h"

namespace
{
// The top byte is cast before the shift because 128 or more shifted by 24 does not fit a signed
// int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t ReadLE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// RIFF/WAVE with PCM 8, 16, 24 or 32 bits or 32-bit float. Every size in the
// header is checked against the bytes the source holds before it is trusted.
class WavDecoder final : public AudioKitDecoder
{
public:
    using AudioKitDecoder::AudioKitDecoder;

    // Walks the chunks in file order and stops at the data chunk, leaving the source on its first
    // sample byte, so that Read can start without a seek.
    int Open() override
    {
        uint8_t header[12];
        int result = ReadExactly(header, sizeof(header));
        if (result != kAudioKitOk)
            return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;
        if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            return kAudioKitErrFormat;
        uint64_t sourceSize = m_Source.Size();
        bool haveFormat = false;
        for (;;)
        {
            uint8_t chunk[8];
            result = ReadExactly(chunk, sizeof(chunk));
            if (result != kAudioKitOk)
                return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;  // no data chunk
            uint32_t size = ReadLE32(chunk + 4);
            uint64_t start = m_Source.Tell();
            // The sum is 64-bit because start is, so a size near 4 GiB cannot wrap past the check.
            // A source of unknown size skips it, and a false size shows up only when the bytes run
            // out.
            if (sourceSize != AudioKitByteSource::kUnknownSize && start + size > sourceSize)
                return kAudioKitErrFileBad;  // a chunk that claims bytes past the data
            if (std::memcmp(chunk, "fmt ", 4) == 0)
            {
                if (size < 16 || size > 4096)
                    return kAudioKitErrFileBad;
                uint8_t fmt[4096];
                result = ReadExactly(fmt, size);
                if (result != kAudioKitOk)
                    return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;
                result = ParseFormat(fmt, size);
                if (result != kAudioKitOk)
                    return result;
                haveFormat = true;
                // The pad byte of an odd chunk: a chunk header read a byte
                // early would be taken for garbage.
                result = size & 1 ? m_Source.Skip(1, stop, patienceMs) : kAudioKitOk;
                if (result != kAudioKitOk)
                    return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;
            }
            else if (std::memcmp(chunk, "data", 4) == 0)
            {
                if (!haveFormat)
                    return kAudioKitErrFileBad;
                m_DataStart = start;
                // A trailing part of a frame is cut off: 1003 bytes at 4 per frame become 1000
                // bytes and 250 frames.
                m_DataSize = size - size % m_BlockAlign;
                m_Format.lengthFrames = m_DataSize / m_BlockAlign;
                return kAudioKitOk;
            }
            else
            {
                // The size is widened before the pad byte is added, since 0xFFFFFFFF + 1 would
                // wrap to 0 in 32 bits. A chunk of 5 bytes skips 6.
                result = m_Source.Skip(static_cast<uint64_t>(size) + (size & 1), stop, patienceMs);
                if (result != kAudioKitOk)
                    return result == kAudioKitErrNotReady ? result : kAudioKitErrFileBad;
            }
        }
    }

    // A request that ends exactly on the last frame still answers ok; the next one delivers 0
    // frames with the end-of-data code. The out buffer needs room for frameCount times the channel
    // count.
    int Read(float* out, uint32_t frameCount, uint32_t* framesRead) override
    {
        *framesRead = 0;
        uint64_t framesLeft = (m_DataSize - m_DataPosition) / m_BlockAlign;
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(framesLeft, frameCount));
        uint32_t done = 0;
        uint8_t raw[4096];
        // Whole frames that fit the buffer: 1024 at 4 bytes each, 682 at 6. A frame larger than
        // 4096 bytes would make this 0 and the loop could not advance.
        uint32_t framesPerChunk = sizeof(raw) / m_BlockAlign;
        while (done < want)
        {
            uint32_t n = std::min(framesPerChunk, want - done);
            uint32_t got = 0;
            int result = m_Source.ReadRetrying(raw, n * m_BlockAlign, &got, stop, patienceMs);
            uint32_t frames = got / m_BlockAlign;
            AudioKitConvertToFloat(raw, m_Format.format, uint64_t(frames) * m_Format.channels, out + uint64_t(done) * m_Format.channels);
            done += frames;
            m_DataPosition += uint64_t(frames) * m_BlockAlign;
            if (result != kAudioKitOk)
            {
                *framesRead = done;
                // The file ended before its data chunk did: what came is played.
                if (result == kAudioKitErrFileEndOfData)
                    m_DataSize = m_DataPosition;
                // Bytes of a frame that has not wholly arrived are read again
                // with the rest of it, or every later frame is shifted.
                else if (got % m_BlockAlign != 0)
                    m_Source.Seek(m_DataStart + m_DataPosition);
                return result;
            }
        }
        *framesRead = done;
        return done < frameCount ? kAudioKitErrFileEndOfData : kAudioKitOk;
    }

    int SeekFrame(uint64_t frame) override
    {
        // A frame past the end is clamped to the end, where the next Read finds nothing left. The
        // clamped offset is still a multiple of the block align because the data size is one.
        uint64_t offset = std::min<uint64_t>(frame * m_BlockAlign, m_DataSize);
        int result = m_Source.Seek(m_DataStart + offset);
        if (result != kAudioKitOk)
            return result;
        m_DataPosition = offset;
        return kAudioKitOk;
    }

private:
    int ReadExactly(void* buffer, uint32_t size)
    {
        uint32_t got = 0;
        int result = m_Source.ReadRetrying(buffer, size, &got, stop, patienceMs);
        if (result == kAudioKitOk && got == size)
            return kAudioKitOk;
        return result == kAudioKitOk ? kAudioKitErrFileEndOfData : result;
    }

    // The members are written only after every check has passed, so a refused format leaves them
    // as they were.
    int ParseFormat(const uint8_t* fmt, uint32_t size)
    {
        uint16_t tag = ReadLE16(fmt);
        int channels = ReadLE16(fmt + 2);
        uint32_t rate = ReadLE32(fmt + 4);
        int blockAlign = ReadLE16(fmt + 12);
        int bits = ReadLE16(fmt + 14);
        if (tag == 0xFFFE)
        {
            // The extensible header names the real format in its sub-format.
            if (size < 40)
                return kAudioKitErrFileBad;
            // The sub-format starts 24 bytes in, after the 16 basic bytes, the extension size, the
            // valid bits and the channel mask; its first two bytes hold the same tag values as a
            // plain header.
            tag = ReadLE16(fmt + 24);
        }
        if (channels <= 0 || rate == 0 || rate > 384000)
            return kAudioKitErrFileBad;
        if (channels > kAudioKitMaxInputChannels)
            return kAudioKitErrFormat;
        int format = kAudioKitFormatNone;
        if (tag == 1 && bits == 8)
            format = kAudioKitFormatPCM8;
        else if (tag == 1 && bits == 16)
            format = kAudioKitFormatPCM16;
        else if (tag == 1 && bits == 24)
            format = kAudioKitFormatPCM24;
        else if (tag == 1 && bits == 32)
            format = kAudioKitFormatPCM32;
        else if (tag == 3 && bits == 32)
            format = kAudioKitFormatPCMFloat;
        else
            return kAudioKitErrFormat;
        // Read steps through the data by this value but converts channels times sample bytes, so
        // the two must agree: 16-bit stereo needs 4.
        if (blockAlign != channels * (bits / 8))
            return kAudioKitErrFileBad;
        m_BlockAlign = static_cast<uint32_t>(blockAlign);
        m_Format.type = kAudioKitSoundTypeWAV;
        m_Format.format = format;
        m_Format.channels = channels;
        m_Format.bits = bits;
        m_Format.frequency = static_cast<int>(rate);
        return kAudioKitOk;
    }

    uint32_t m_BlockAlign = 1;
    uint64_t m_DataStart = 0;
    uint64_t m_DataSize = 0;
    uint64_t m_DataPosition = 0;
};

// Headerless PCM in the format the creation record gives.
class RawDecoder final : public AudioKitDecoder
{
public:
    RawDecoder(AudioKitByteSource& source, int channels, int frequency, int format)
        : AudioKitDecoder(source), m_Channels(channels), m_Frequency(frequency), m_SampleFormat(format)
    {
    }

    int Open() override
    {
        int bytes = AudioKitBytesPerSample(m_SampleFormat);
        // These values come from the caller and not from a file, hence the parameter error. A
        // sample size of 0 would also give a block align of 0 and a division by zero below.
        if (bytes == 0 || m_Channels <= 0 || m_Channels > kAudioKitMaxInputChannels || m_Frequency <= 0)
            return kAudioKitErrInvalidParam;
        m_BlockAlign = static_cast<uint32_t>(bytes * m_Channels);
        m_Format.type = kAudioKitSoundTypeRaw;
        m_Format.format = m_SampleFormat;
        m_Format.channels = m_Channels;
        m_Format.bits = bytes * 8;
        m_Format.frequency = m_Frequency;
        m_DataStart = m_Source.Tell();
        if (m_Source.Size() == AudioKitByteSource::kUnknownSize)
            m_Format.lengthKnown = false;
        else
            m_Format.lengthFrames = (m_Source.Size() - m_DataStart) / m_BlockAlign;
        return kAudioKitOk;
    }

    // There is no data size to count down here, so the end comes from the source's own code, even
    // when the length was known at Open.
    int Read(float* out, uint32_t frameCount, uint32_t* framesRead) override
    {
        uint32_t done = 0;
        uint8_t raw[4096];
        uint32_t framesPerChunk = sizeof(raw) / m_BlockAlign;
        int result = kAudioKitOk;
        while (done < frameCount)
        {
            uint32_t n = std::min(framesPerChunk, frameCount - done);
            uint32_t got = 0;
            result = m_Source.ReadRetrying(raw, n * m_BlockAlign, &got, stop, patienceMs);
            uint32_t frames = got / m_BlockAlign;
            AudioKitConvertToFloat(raw, m_SampleFormat, uint64_t(frames) * m_Channels, out + uint64_t(done) * m_Channels);
            done += frames;
            // Part of a frame: read again once the rest of it is there.
            if (result == kAudioKitErrNotReady && got % m_BlockAlign != 0)
                m_Source.Seek(m_Source.Tell() - got % m_BlockAlign);
            if (result != kAudioKitOk)
                break;
        }
        *framesRead = done;
        return result;
    }

    // Unlike the WAVE decoder, this does not clamp: a frame past the end is left for the source to
    // answer.
    int SeekFrame(uint64_t frame) override { return m_Source.Seek(m_DataStart + frame * m_BlockAlign); }

private:
    int m_Channels;
    int m_Frequency;
    int m_SampleFormat;
    uint32_t m_BlockAlign = 1;
    uint64_t m_DataStart = 0;
};
}

AudioKitDecoder* AudioKitNewWavDecoder(AudioKitByteSource& source)
{
    return AudioKitNew<WavDecoder>(kAudioKitMemoryStreamDecode, source);
}

AudioKitDecoder* AudioKitNewRawDecoder(AudioKitByteSource& source, int channels, int frequency, int format)
{
    return AudioKitNew<RawDecoder>(kAudioKitMemoryStreamDecode, source, channels, frequency, format);
}
