#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include "Platform/AudioKit/AudioKitDecoder.h"

namespace
{
// Ogg Vorbis through vorbisfile, reading the byte source through callbacks.
class OggDecoder final : public AudioKitDecoder
{
public:
    using AudioKitDecoder::AudioKitDecoder;

    ~OggDecoder() override
    {
        if (m_Opened)
            ov_clear(&m_File);
    }

    int Open() override
    {
        ov_callbacks callbacks;
        callbacks.read_func = &OggDecoder::ReadBytes;
        callbacks.seek_func = &OggDecoder::SeekBytes;
        callbacks.close_func = nullptr;
        callbacks.tell_func = &OggDecoder::TellBytes;
        // A source that cannot seek is read straight through (no length).
        m_Seekable = m_Source.Size() != AudioKitByteSource::kUnknownSize && m_Source.Seek(m_Source.Tell()) == kAudioKitOk;
        if (!m_Seekable)
            callbacks.seek_func = nullptr;
        m_ReadFailure = kAudioKitOk;
        int status = ov_open_callbacks(this, &m_File, nullptr, 0, callbacks);
        if (status != 0 && m_ReadFailure == kAudioKitErrNotReady)
            return kAudioKitErrNotReady;
        if (status != 0)
            return status == OV_ENOTVORBIS ? kAudioKitErrFormat : kAudioKitErrFileBad;
        m_Opened = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels <= 0 || info->rate <= 0)
            return kAudioKitErrFileBad;
        if (info->channels > kAudioKitMaxInputChannels)
            return kAudioKitErrFormat;
        SetCodecFormat(kAudioKitSoundTypeOggVorbis, info->channels, static_cast<int>(info->rate),
                       static_cast<int64_t>(ov_pcm_total(&m_File, -1)));
        return kAudioKitOk;
    }

    int Read(float* out, uint32_t frameCount, uint32_t* framesRead) override
    {
        uint32_t done = 0;
        int channels = m_Format.channels;
        // Only a byte read failing in this read decides how it ends: a wait
        // that ran out before must not turn damage found now into a retry
        // for ever.
        m_ReadFailure = kAudioKitOk;
        while (done < frameCount)
        {
            float** pcm = nullptr;
            int section = 0;
            long n = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<uint32_t>(frameCount - done, 4096)), &section);
            if (n == OV_HOLE)
                continue;  // a gap in the data: decoding goes on after it
            // The reader takes a failed byte read for the end of the data: the
            // failure, not the end, is the answer (bytes still on their way
            // are read again; a read that failed ends the stream on damage).
            if (n < 0 || (n == 0 && m_ReadFailure != kAudioKitOk))
            {
                *framesRead = done;
                return m_ReadFailure == kAudioKitErrNotReady ? kAudioKitErrNotReady : kAudioKitErrFileBad;
            }
            if (n == 0)
                break;
            vorbis_info* info = ov_info(&m_File, section);
            if (!info || info->channels != channels)
            {
                *framesRead = done;
                return kAudioKitErrFormat;  // chained streams that change layout are not played
            }
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    out[(done + f) * channels + c] = AudioKitCleanSample(pcm[c][f]);
            done += static_cast<uint32_t>(n);
        }
        *framesRead = done;
        return done < frameCount ? kAudioKitErrFileEndOfData : kAudioKitOk;
    }

    int SeekFrame(uint64_t frame) override
    {
        if (!m_Seekable)
            return kAudioKitErrFileCouldNotSeek;
        m_ReadFailure = kAudioKitOk;
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? kAudioKitOk : kAudioKitErrFileCouldNotSeek;
    }

private:
    static size_t ReadBytes(void* buffer, size_t size, size_t count, void* self)
    {
        auto* decoder = static_cast<OggDecoder*>(self);
        size_t bytes = size * count;
        uint32_t got = 0;
        int result = decoder->m_Source.ReadRetrying(buffer, static_cast<uint32_t>(std::min<size_t>(bytes, 1u << 30)), &got,
                                                    decoder->stop, decoder->patienceMs);
        if (result != kAudioKitOk && result != kAudioKitErrFileEndOfData)
            decoder->m_ReadFailure = result;
        // The reader tells a failed read from the end by errno while it opens:
        // without it a header read that failed would be taken for the end.
        errno = got == 0 && result != kAudioKitOk && result != kAudioKitErrFileEndOfData ? EIO : 0;
        return size ? got / size : 0;
    }

    static int SeekBytes(void* self, ogg_int64_t offset, int whence)
    {
        auto* decoder = static_cast<OggDecoder*>(self);
        AudioKitByteSource& source = decoder->m_Source;
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(source.Tell()) : static_cast<int64_t>(source.Size());
        int64_t target = base + offset;
        if (target < 0)
            return -1;
        return source.Seek(static_cast<uint64_t>(target)) == kAudioKitOk ? 0 : -1;
    }

    static long TellBytes(void* self) { return static_cast<long>(static_cast<OggDecoder*>(self)->m_Source.Tell()); }

    OggVorbis_File m_File;
    bool m_Opened = false;
    bool m_Seekable = false;
    // The code of the latest byte read that failed since the current
    // operation began (kAudioKitErrNotReady: the bytes have not come yet).
    int m_ReadFailure = kAudioKitOk;
};
}

AudioKitDecoder* AudioKitNewOggDecoder(AudioKitByteSource& source)
{
    return AudioKitNew<OggDecoder>(kAudioKitMemoryStreamDecode, source);
}
