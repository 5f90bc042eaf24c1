#include "Platform/AudioKit/AudioKitDecoder.h"
#include <cstring>

namespace
{
bool IsTrackerType(int type)
{
    return type == kAudioKitSoundTypeIT || type == kAudioKitSoundTypeMOD || type == kAudioKitSoundTypeS3M ||
           type == kAudioKitSoundTypeXM;
}

// An MPEG audio frame header: sync, a version, a layer, a bit rate and a
// sample rate that exist.
bool IsMpegFrameHeader(const uint8_t* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    int version = (b[1] >> 3) & 3;
    int layer = (b[1] >> 1) & 3;
    int bitrate = b[2] >> 4;
    int rate = (b[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

// TypeFromMagic's answers when the allocator refuses the module probe's
// bytes, and when the bytes it looks at have not all arrived.
constexpr int kProbeRefused = -2;
constexpr int kProbeNotReady = -3;

// The container the first bytes name, 0 when they name none, -1 when the
// source cannot look ahead. Bytes still on their way leave the type open:
// guessed from what has come, a download would be opened as the wrong kind.
int TypeFromMagic(AudioKitByteSource& source, const std::atomic<bool>* stop)
{
    uint64_t start = source.Tell();
    uint8_t magic[4] = {};
    uint32_t got = 0;
    bool missing = source.ReadRetrying(magic, sizeof(magic), &got, stop, 10000) == kAudioKitErrNotReady;
    int type = 0;
    if (got == 4 && std::memcmp(magic, "RIFF", 4) == 0)
        type = kAudioKitSoundTypeWAV;
    else if (got == 4 && std::memcmp(magic, "OggS", 4) == 0)
        type = kAudioKitSoundTypeOggVorbis;
    else if (got >= 3 && (std::memcmp(magic, "ID3", 3) == 0 || IsMpegFrameHeader(magic)))
        type = kAudioKitSoundTypeMPEG;
    else if (got == 4 && !missing)
    {
        // Modules show themselves further in (a MOD's tag sits at byte 1080).
        AudioKitVectorOf<uint8_t, kAudioKitMemoryStreamDecode> head;
        if (!AudioKitTryResize(head, AudioKitTrackerProbeSize()))
            return kProbeRefused;
        std::memcpy(head.data(), magic, 4);
        uint32_t more = 0;
        missing = source.ReadRetrying(head.data() + 4, static_cast<uint32_t>(head.size() - 4), &more, stop, 10000) ==
                  kAudioKitErrNotReady;
        uint64_t size = source.Size();
        if (AudioKitLooksLikeTracker(head.data(), 4 + more, size == AudioKitByteSource::kUnknownSize ? size : size - start))
            type = kAudioKitSoundTypeMOD;  // the decoder tells which kind of module
    }
    if (source.Seek(start) != kAudioKitOk)
        return missing ? kProbeNotReady : -1;  // cannot look ahead: trust the suggested type
    return missing ? kProbeNotReady : type;
}
}

int AudioKitCreateDecoder(AudioKitByteSource& source, int suggestedType, bool raw, const AudioKitCreateSoundInfo* info,
                          const std::atomic<bool>* stop, AudioKitDecoder** decoder, bool accurateLength)
{
    *decoder = nullptr;
    AudioKitDecoder* created = nullptr;
    if (raw || suggestedType == kAudioKitSoundTypeRaw)
    {
        if (!info)
            return kAudioKitErrInvalidParam;
        created = AudioKitNewRawDecoder(source, info->channels, info->defaultFrequency, info->format);
    }
    else
    {
        int type = TypeFromMagic(source, stop);
        if (type == kProbeRefused)
            return kAudioKitErrMemory;
        if (type == kProbeNotReady)
            return kAudioKitErrNotReady;
        if (type <= 0)
            type = suggestedType;
        // No platform audio-queue decoder here: MPEG asked of it is refused,
        // and the caller retries it as MPEG. Other containers open as they are.
        if (type == kAudioKitSoundTypeAudioQueue ||
            (type == kAudioKitSoundTypeMPEG && suggestedType == kAudioKitSoundTypeAudioQueue))
            return kAudioKitErrFormat;
        if (type == kAudioKitSoundTypeWAV)
            created = AudioKitNewWavDecoder(source);
        else if (type == kAudioKitSoundTypeOggVorbis)
            created = AudioKitNewOggDecoder(source);
        else if (type == kAudioKitSoundTypeMPEG)
            created = AudioKitNewMpegDecoder(source);
        else if (IsTrackerType(type))
            created = AudioKitNewTrackerDecoder(source);
        else
            return kAudioKitErrFormat;
    }
    if (!created)
        return kAudioKitErrMemory;
    created->stop = stop;
    created->accurateLength = accurateLength;
    int result = created->Open();
    if (result != kAudioKitOk)
    {
        AudioKitDestroyDecoder(created);
        return result;
    }
    *decoder = created;
    return kAudioKitOk;
}

void AudioKitDestroyDecoder(AudioKitDecoder* decoder)
{
    AudioKitDelete(decoder, kAudioKitMemoryStreamDecode);
}
