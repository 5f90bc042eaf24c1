#include <mpg123.h>
#include <sys/types.h>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include "Platform/AudioKit/AudioKitDecoder.h"

namespace
{
// MPEG audio (layers 1 to 3) through libmpg123, reading the byte source
// through replaced reader callbacks. Frames come out as floats at the file's
// own rate; the mixer resamples.
class MpegDecoder final : public AudioKitDecoder
{
public:
    static constexpr uint64_t kMaxFramesPerByte = 1152 / 4;

    using AudioKitDecoder::AudioKitDecoder;

    // More than any MPEG audio frame of a listed bit rate holds, padding
    // included (only a free-format frame can be longer). It only tells when a
    // read hands over what it has: a frame longer still is read whole anyway.
    static constexpr uint64_t kLongestFrameBytes = 2881;

    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    int Open() override
    {
        static std::once_flag initialized;
        std::call_once(initialized, [] { mpg123_init(); });
        int error = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return kAudioKitErrMemory;
        // Gapless decoding drops the encoder's delay and padding, so the length
        // is the encoder's sample count and a loop has no silence at its seam.
        mpg123_param(m_Handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        m_Seekable = m_Source.Size() != AudioKitByteSource::kUnknownSize && m_Source.Seek(m_Source.Tell()) == kAudioKitOk;
        m_Base = m_Source.Tell();
        long rate = 0;
        int channels = 0;
        int result = OpenReader(&rate, &channels);
        if (result != kAudioKitOk)
            return result;
        // The exact length needs a pass over every frame; it is taken where the
        // whole data is at hand (not while a download may still be arriving).
        if (accurateLength && m_Seekable && !dynamic_cast<AudioKitCallbackByteSource*>(&m_Source))
            mpg123_scan(m_Handle);
        // A length the stream announces (an Info or Xing frame count) is
        // believed only as far as the data can hold it: each frame of 1,152
        // samples at the most (384 in layer I, 576 in layer III below 32 kHz)
        // starts with its own 4-byte header, and frames come out at the file's
        // own rate, so a byte of data never gives more than 288 frames.
        int64_t length = mpg123_length(m_Handle);
        const uint64_t size = m_Source.Size();
        if (length > 0 && size != AudioKitByteSource::kUnknownSize && size >= m_Base)
            length = std::min<int64_t>(length, int64_t(std::min<uint64_t>(size - m_Base, uint64_t(1) << 40) * kMaxFramesPerByte));
        SetCodecFormat(kAudioKitSoundTypeMPEG, channels, static_cast<int>(rate), length);
        return kAudioKitOk;
    }

    int Read(float* out, uint32_t frameCount, uint32_t* framesRead) override
    {
        const int channels = m_Format.channels;
        const size_t frameBytes = sizeof(float) * size_t(channels);
        uint32_t done = 0;
        int result = kAudioKitOk;
        // Only a byte read failing in this read decides how it ends: a wait
        // that ran out before must not turn damage found now into a retry
        // for ever.
        m_ReadFailure = kAudioKitOk;
        m_AtStart = false;
        if (!m_Opened)
        {
            *framesRead = 0;
            return kAudioKitErrFileBad;  // opening it again for a seek failed
        }
        // A read told to wait only briefly for bytes not come yet (a stream
        // over a download) goes a frame at a time, and starts no frame whose
        // bytes have not all come once it has frames to hand over: the library
        // cannot take back the bytes of a frame it began, so a frame cut short
        // by a wait that ran out would be lost. What it has already decoded
        // is still given out.
        const bool brief = patienceMs < kLongPatienceMs;
        const int samplesPerFrame = brief ? mpg123_spf(m_Handle) : 0;
        while (done < frameCount)
        {
            size_t want = size_t(frameCount - done);
            if (samplesPerFrame > 0)
                want = std::min<size_t>(want, size_t(samplesPerFrame));
            m_FrameStart = true;
            m_HoldReads = brief && done > 0 && !NextFrameHasCome();
            size_t got = 0;
            int status = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out + size_t(done) * channels),
                                     want * frameBytes, &got);
            done += static_cast<uint32_t>(got / frameBytes);
            if (m_HoldReads)
            {
                m_HoldReads = false;
                if (status != MPG123_OK && status != MPG123_NEW_FORMAT && status != MPG123_DONE)
                {
                    result = kAudioKitErrNotReady;
                    break;
                }
            }
            if (status == MPG123_DONE)
            {
                result = kAudioKitErrFileEndOfData;
                break;
            }
            if (status == MPG123_NEW_FORMAT)
            {
                // Frames of another rate or layout further on are not played.
                long rate = 0;
                int channelsNow = 0, encoding = 0;
                mpg123_getformat(m_Handle, &rate, &channelsNow, &encoding);
                if (rate != m_Format.frequency || channelsNow != channels)
                {
                    result = kAudioKitErrFormat;
                    break;
                }
                continue;
            }
            if (status != MPG123_OK)
            {
                result = kAudioKitErrFileBad;
                break;
            }
            if (got == 0)
            {
                result = kAudioKitErrFileEndOfData;
                break;
            }
        }
        // The library takes a failed byte read for the end of the data: the
        // failure, not the end, is the answer (bytes still on their way are
        // read again; a read that failed ends the stream on damage).
        if (result != kAudioKitOk && result != kAudioKitErrFormat && m_ReadFailure != kAudioKitOk)
            result = m_ReadFailure == kAudioKitErrNotReady ? kAudioKitErrNotReady : kAudioKitErrFileBad;
        // Damaged frames may decode to values no signal has.
        for (size_t i = 0, n = size_t(done) * channels; i < n; ++i)
        {
            float v = out[i];
            out[i] = v == v ? std::clamp(v, -4.0f, 4.0f) : 0.0f;
        }
        *framesRead = done;
        return result;
    }

    int SeekFrame(uint64_t frame) override
    {
        m_ReadFailure = kAudioKitOk;
        if (m_ReaderSeeks)
            return m_Opened && mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? kAudioKitOk
                                                                                              : kAudioKitErrFileCouldNotSeek;
        // Opened while its data was still arriving: the library could not
        // reach the end and reads the data straight through. The start is gone
        // back to by opening the data again from its first byte; once it has
        // all come, the data opens again with seeking.
        if (!m_Seekable)
            return kAudioKitErrFileCouldNotSeek;
        if (frame == 0 && m_Opened && m_AtStart)
            return kAudioKitOk;  // nothing read yet (every play starts from the start)
        if (frame != 0 && !EndReachable())
            return kAudioKitErrFileCouldNotSeek;
        int result = Reopen();
        if (result != kAudioKitOk)
            return result;
        if (frame == 0)
            return kAudioKitOk;
        if (!m_ReaderSeeks)
            return kAudioKitErrFileCouldNotSeek;
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? kAudioKitOk : kAudioKitErrFileCouldNotSeek;
    }

private:
    // Opens the library's reader on the source where it stands (m_Base) and
    // reads the format. Whether the reader seeks is told by whether the end
    // of the data can be reached, as the library finds it.
    int OpenReader(long* rate, int* channels)
    {
        m_ReadFailure = kAudioKitOk;
        m_ReaderSeeks = m_Seekable && EndReachable();
        if (mpg123_replace_reader_handle(m_Handle, &MpegDecoder::ReadBytes, &MpegDecoder::SeekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, this) != MPG123_OK)
            return m_ReadFailure == kAudioKitErrNotReady ? kAudioKitErrNotReady : kAudioKitErrFormat;
        m_Opened = true;
        int encoding = 0;
        if (mpg123_getformat(m_Handle, rate, channels, &encoding) != MPG123_OK || *rate <= 0 || *channels <= 0)
            return m_ReadFailure == kAudioKitErrNotReady ? kAudioKitErrNotReady : kAudioKitErrFormat;
        if (encoding != MPG123_ENC_FLOAT_32)
            return kAudioKitErrFormat;
        m_AtStart = true;
        return kAudioKitOk;
    }

    // Opens the data again from its first byte; the layout must be the one it
    // was opened with. Once the old reader is closed, a failure leaves
    // nothing more to decode.
    int Reopen()
    {
        if (m_Source.Seek(m_Base) != kAudioKitOk)
            return kAudioKitErrFileCouldNotSeek;
        mpg123_close(m_Handle);
        m_Opened = false;
        long rate = 0;
        int channels = 0;
        int result = OpenReader(&rate, &channels);
        if (result == kAudioKitOk && (rate != m_Format.frequency || channels != m_Format.channels))
            result = kAudioKitErrFormat;
        if (result != kAudioKitOk && m_Opened)
        {
            mpg123_close(m_Handle);
            m_Opened = false;
        }
        return result;
    }

    // Whether the source can stand at the end of the data (a download has
    // all come); leaves the source where it was.
    bool EndReachable()
    {
        const uint64_t size = m_Source.Size();
        if (size == AudioKitByteSource::kUnknownSize)
            return false;
        const uint64_t position = m_Source.Tell();
        const bool reached = m_Source.Seek(size) == kAudioKitOk;
        return m_Source.Seek(position) == kAudioKitOk && reached;
    }

    // Whether the bytes of the frame the library reads next have all come:
    // the source is asked to stand past its end (where a source that cannot
    // seek is taken to have them). Leaves the source where it was.
    bool NextFrameHasCome()
    {
        if (!m_Seekable)
            return true;
        const uint64_t position = m_Source.Tell();
        const uint64_t size = m_Source.Size();
        const uint64_t reach = std::min(position + kLongestFrameBytes, size);
        const bool come = m_Source.Seek(reach) == kAudioKitOk;
        return m_Source.Seek(position) == kAudioKitOk && come;
    }

    static mpg123_ssize_t ReadBytes(void* self, void* buffer, size_t size)
    {
        auto* decoder = static_cast<MpegDecoder*>(self);
        AudioKitByteSource& source = decoder->m_Source;
        // Held back: the frame is not begun, nothing is taken (the library
        // gives out what it has decoded, then finds its read failed).
        if (decoder->m_HoldReads)
        {
            decoder->m_ReadFailure = kAudioKitErrNotReady;
            return -1;
        }
        // Only the first read of a frame waits briefly: a frame begun is read
        // whole, since bytes of it the library took could not be read again.
        const bool frameStart = decoder->m_FrameStart;
        decoder->m_FrameStart = false;
        const int patience = frameStart ? decoder->patienceMs : std::max(decoder->patienceMs, int(kLongPatienceMs));
        const uint64_t from = source.Tell();
        uint32_t got = 0;
        int result = source.ReadRetrying(buffer, static_cast<uint32_t>(std::min<size_t>(size, 1u << 30)), &got,
                                         decoder->stop, patience);
        // A frame's first bytes that came without the rest are given back,
        // to be read again with it.
        if (result == kAudioKitErrNotReady && frameStart && got > 0 && source.Seek(from) == kAudioKitOk)
            got = 0;
        if (result != kAudioKitOk && result != kAudioKitErrFileEndOfData)
            decoder->m_ReadFailure = result;
        if (result == kAudioKitOk || result == kAudioKitErrFileEndOfData || got > 0)
            return static_cast<mpg123_ssize_t>(got);
        return -1;
    }

    static off_t SeekBytes(void* self, off_t offset, int whence)
    {
        auto* decoder = static_cast<MpegDecoder*>(self);
        AudioKitByteSource& source = decoder->m_Source;
        if (!decoder->m_Seekable)
            return -1;
        int64_t base = whence == SEEK_SET ? int64_t(decoder->m_Base)
                       : whence == SEEK_CUR ? int64_t(source.Tell())
                                            : int64_t(source.Size());
        int64_t target = base + int64_t(offset);
        if (target < int64_t(decoder->m_Base))
            return -1;
        if (source.Seek(static_cast<uint64_t>(target)) != kAudioKitOk)
            return -1;
        return static_cast<off_t>(target - int64_t(decoder->m_Base));
    }

    mpg123_handle* m_Handle = nullptr;
    uint64_t m_Base = 0;
    // The source can seek; m_ReaderSeeks: the library's reader does (the
    // end of the data could be reached when it opened).
    bool m_Seekable = false;
    bool m_ReaderSeeks = false;
    bool m_Opened = false;
    // Opened and nothing read since.
    bool m_AtStart = false;
    // The next byte read is the first of a frame; reads are held back (the
    // next frame's bytes have not all come).
    bool m_FrameStart = false;
    bool m_HoldReads = false;
    // The code of the latest byte read that failed since the current
    // operation began (kAudioKitErrNotReady: the bytes have not come yet).
    int m_ReadFailure = kAudioKitOk;
};
}

AudioKitDecoder* AudioKitNewMpegDecoder(AudioKitByteSource& source)
{
    return AudioKitNew<MpegDecoder>(kAudioKitMemoryStreamDecode, source);
}
