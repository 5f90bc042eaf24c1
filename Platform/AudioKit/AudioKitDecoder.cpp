#include "Platform/AudioKit/AudioKitDecoder.h"
#include <cstring>

namespace
{
bool HasNoDecoder(int type)
{
    switch (type)
    {
    case kAudioKitSoundTypeMPEG:
    case kAudioKitSoundTypeAudioQueue:
    case kAudioKitSoundTypeIT:
    case kAudioKitSoundTypeMOD:
    case kAudioKitSoundTypeS3M:
    case kAudioKitSoundTypeXM:
        return true;
    default:
        return false;
    }
}

// The container the first bytes name, or 0.
int TypeFromMagic(AudioKitByteSource& source, const std::atomic<bool>* stop)
{
    uint64_t start = source.Tell();
    uint8_t magic[4] = {};
    uint32_t got = 0;
    source.ReadRetrying(magic, sizeof(magic), &got, stop, 10000);
    if (source.Seek(start) != kAudioKitOk)
        return -1;  // cannot look ahead: trust the suggested type
    if (got == 4 && std::memcmp(magic, "RIFF", 4) == 0)
        return kAudioKitSoundTypeWAV;
    if (got == 4 && std::memcmp(magic, "OggS", 4) == 0)
        return kAudioKitSoundTypeOggVorbis;
    return 0;
}
}

int AudioKitCreateDecoder(AudioKitByteSource& source, int suggestedType, bool raw, const AudioKitCreateSoundInfo* info,
                          const std::atomic<bool>* stop, AudioKitDecoder** decoder)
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
        if (type <= 0)
            type = suggestedType;
        if (HasNoDecoder(type))
            return kAudioKitErrFormat;
        if (type == kAudioKitSoundTypeWAV)
            created = AudioKitNewWavDecoder(source);
        else if (type == kAudioKitSoundTypeOggVorbis)
            created = AudioKitNewOggDecoder(source);
        else
            return kAudioKitErrFormat;
    }
    if (!created)
        return kAudioKitErrMemory;
    created->stop = stop;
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
