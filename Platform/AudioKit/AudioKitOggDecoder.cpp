#include <ogg/ogg.h>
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
    explicit OggDecoder(AudioKitByteSource& source) : AudioKitDecoder(source) { ogg_sync_init(&m_Check); }

    ~OggDecoder() override
    {
        if (m_Opened)
            ov_clear(&m_File);
        ogg_sync_clear(&m_Check);
    }

    int Open() override
    {
        m_Base = m_Source.Tell();
        m_Seekable = AllDataThere();
        int result = OpenFile();
        if (result != kAudioKitOk)
            return result;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels <= 0 || info->rate <= 0)
            return kAudioKitErrFileBad;
        if (info->channels > kAudioKitMaxInputChannels)
            return kAudioKitErrFormat;
        // A stream opened before its data was all there has no length: the
        // reader finds it at the end of the data.
        SetCodecFormat(kAudioKitSoundTypeOggVorbis, info->channels, static_cast<int>(info->rate),
                       m_Seekable ? static_cast<int64_t>(ov_pcm_total(&m_File, -1)) : -1);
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
        m_AtStart = false;
        if (!m_Opened)
        {
            *framesRead = 0;
            return kAudioKitErrFileBad;  // opening it again for a seek failed
        }
        while (done < frameCount)
        {
            float** pcm = nullptr;
            int section = 0;
            long n = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<uint32_t>(frameCount - done, 4096)), &section);
            if (n == OV_HOLE)
            {
                NoteDamage();
                continue;  // a gap in the data: decoding goes on after it
            }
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
        m_ReadFailure = kAudioKitOk;
        if (!m_Seekable)
        {
            // Opened while its data was still arriving: once it is all there
            // the data opens again with seeking; before that only the start
            // can be gone back to, by reading it again from the first byte.
            const bool seekable = AllDataThere();
            if (!seekable && frame != 0)
                return kAudioKitErrFileCouldNotSeek;
            if (!seekable && m_Opened && m_AtStart)
                return kAudioKitOk;  // nothing read yet (every play starts from the start)
            if (!m_Opened && !seekable)
                return kAudioKitErrFileBad;
            int result = Reopen(seekable);
            if (result != kAudioKitOk)
                return result;
            if (frame == 0 && !m_Seekable)
                return kAudioKitOk;
        }
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? kAudioKitOk : kAudioKitErrFileCouldNotSeek;
    }

private:
    // Whether the whole data can be reached: the reader looks at the end of
    // the data first to learn its length and its pages, which a download
    // still arriving does not have yet (its seeks past the bytes so far are
    // refused). Leaves the source where it was.
    bool AllDataThere()
    {
        const uint64_t size = m_Source.Size();
        if (size == AudioKitByteSource::kUnknownSize)
            return false;
        const uint64_t position = m_Source.Tell();
        const bool reached = m_Source.Seek(size) == kAudioKitOk;
        if (m_Source.Seek(position) != kAudioKitOk)
            return false;
        return reached;
    }

    // Opens the reader on the source at m_Base (where the source stands),
    // with seeking as m_Seekable tells.
    int OpenFile()
    {
        ov_callbacks callbacks;
        callbacks.read_func = &OggDecoder::ReadBytes;
        callbacks.seek_func = &OggDecoder::SeekBytes;
        callbacks.close_func = nullptr;
        callbacks.tell_func = &OggDecoder::TellBytes;
        // A source that cannot seek, or whose data has not all come, is read
        // straight through as it arrives (no length, no seeking).
        if (!m_Seekable)
            callbacks.seek_func = nullptr;
        m_ReadFailure = kAudioKitOk;
        RestartCheck();
        int status = ov_open_callbacks(this, &m_File, nullptr, 0, callbacks);
        if (status != 0 && m_ReadFailure == kAudioKitErrNotReady)
            return kAudioKitErrNotReady;
        if (status != 0)
            return status == OV_ENOTVORBIS ? kAudioKitErrFormat : kAudioKitErrFileBad;
        m_Opened = true;
        m_AtStart = true;
        return kAudioKitOk;
    }

    // Opens the data again from its first byte, seekable or not; the layout
    // must be the one it was opened with. Once the old reader is closed, a
    // failure leaves nothing more to decode.
    int Reopen(bool seekable)
    {
        // A source that cannot go back keeps decoding where it stands.
        if (m_Source.Seek(m_Base) != kAudioKitOk)
            return kAudioKitErrFileCouldNotSeek;
        if (m_Opened)
            ov_clear(&m_File);
        m_Opened = false;
        const bool wasSeekable = m_Seekable;
        m_Seekable = seekable;
        int result = OpenFile();
        vorbis_info* info = result == kAudioKitOk ? ov_info(&m_File, -1) : nullptr;
        if (result == kAudioKitOk && (!info || info->channels != m_Format.channels || info->rate != m_Format.frequency))
            result = kAudioKitErrFormat;
        if (result != kAudioKitOk)
        {
            if (m_Opened)
                ov_clear(&m_File);
            m_Opened = false;
            m_Seekable = wasSeekable;
        }
        return result;
    }

    static size_t ReadBytes(void* buffer, size_t size, size_t count, void* self)
    {
        auto* decoder = static_cast<OggDecoder*>(self);
        size_t bytes = size * count;
        uint32_t got = 0;
        int result = decoder->m_Source.ReadRetrying(buffer, static_cast<uint32_t>(std::min<size_t>(bytes, 1u << 30)), &got,
                                                    decoder->stop, decoder->patienceMs);
        if (result != kAudioKitOk && result != kAudioKitErrFileEndOfData)
            decoder->m_ReadFailure = result;
        decoder->CheckBytes(buffer, got, result == kAudioKitErrFileEndOfData);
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
        decoder->RestartCheck();
        return source.Seek(static_cast<uint64_t>(target)) == kAudioKitOk ? 0 : -1;
    }

    // The reader steps over bytes that form no page (a page whose checksum
    // fails, a page cut off) without a word, and goes on with the pages after
    // them, or ends the data there as if that were its end. The bytes it reads
    // are looked at a second time here to tell that it did: in whole data the
    // pages follow one another from the first to the last byte. Bytes before
    // the first page found after the reader moved are not counted (it moves
    // to anywhere in a page while it looks for one).
    void CheckBytes(const void* bytes, uint32_t size, bool end)
    {
        if (size > 0)
        {
            char* into = ogg_sync_buffer(&m_Check, static_cast<long>(size));
            if (into == nullptr)
            {
                RestartCheck();  // no room to look: looked at again from the next page
                return;
            }
            std::memcpy(into, bytes, size);
            ogg_sync_wrote(&m_Check, static_cast<long>(size));
        }
        ogg_page page;
        for (;;)
        {
            const long step = ogg_sync_pageseek(&m_Check, &page);
            if (step == 0)
                break;
            if (step < 0 && m_CheckFoundPage)
                NoteDamage();
            m_CheckFoundPage = m_CheckFoundPage || step > 0;
        }
        // The data ends inside a page.
        if (end && m_CheckFoundPage && m_Check.fill > m_Check.returned)
            NoteDamage();
    }

    void RestartCheck()
    {
        ogg_sync_reset(&m_Check);
        m_CheckFoundPage = false;
    }

    static long TellBytes(void* self) { return static_cast<long>(static_cast<OggDecoder*>(self)->m_Source.Tell()); }

    OggVorbis_File m_File;
    bool m_Opened = false;
    bool m_Seekable = false;
    // Where the data starts in the source.
    uint64_t m_Base = 0;
    // Opened and nothing read since.
    bool m_AtStart = false;
    // The code of the latest byte read that failed since the current
    // operation began (kAudioKitErrNotReady: the bytes have not come yet).
    int m_ReadFailure = kAudioKitOk;
    // The second look at the bytes read (CheckBytes), and whether it has found
    // a whole page since the reader last moved.
    ogg_sync_state m_Check;
    bool m_CheckFoundPage = false;
};
}

AudioKitDecoder* AudioKitNewOggDecoder(AudioKitByteSource& source)
{
    return AudioKitNew<OggDecoder>(kAudioKitMemoryStreamDecode, source);
}
