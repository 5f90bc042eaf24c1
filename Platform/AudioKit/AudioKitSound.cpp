#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include "Platform/AudioKit/AudioKitInternal.h"

namespace
{
using KitString = std::basic_string<char, std::char_traits<char>, AudioKitAllocator<char, kAudioKitMemoryNormal>>;

// UTF-16 (native order, zero-terminated) to UTF-8.
bool Utf16ToUtf8(const char* data, KitString& out)
{
    const char16_t* text = reinterpret_cast<const char16_t*>(data);
    for (size_t i = 0; text[i]; ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

constexpr uint64_t kMaxSampleFrames = uint64_t(1) << 28;
// A sound decoded on open may hold at most this many frames per byte of its
// data (about 93 ms per byte at 44.1 kHz: a 4 KiB module may be six minutes
// long), and always the floor (24 s at 44.1 kHz). PCM, Vorbis and MPEG stay
// far inside it, while a tracker module of a few hundred bytes can announce a
// song of many minutes that would take a long time and much memory to render
// on open; such a module still plays streamed.
constexpr uint64_t kMaxDecodedFramesPerByte = 4096;
constexpr uint64_t kMinDecodeBudgetFrames = uint64_t(1) << 20;

uint64_t DecodeBudgetFrames(uint64_t sourceBytes)
{
    if (sourceBytes == AudioKitByteSource::kUnknownSize)
        return kMaxSampleFrames;
    return std::min(kMaxSampleFrames, std::max(kMinDecodeBudgetFrames, sourceBytes * kMaxDecodedFramesPerByte));
}

// How long, all waits together, decoding a whole sound from the caller's file
// callbacks waits for bytes that answer not ready. Its creator is held for the
// decode, so a download still arriving fails it as not ready rather than
// holding the caller for as long as each read would wait.
constexpr int kSampleWaitMs = 500;

// Decodes a whole sound into its sample data.
int DecodeAll(AudioKitSoundImpl* sound, AudioKitByteSource* source, int suggestedType, bool raw, const AudioKitCreateSoundInfo* info)
{
    int result = kAudioKitOk;
    auto* callbacks = dynamic_cast<AudioKitCallbackByteSource*>(source);
    // The creator waits for the whole decode: all its waits for bytes that
    // have not come together stay within kSampleWaitMs, not each read's own.
    if (callbacks)
        callbacks->LimitWaits(kSampleWaitMs);
    if (callbacks)
        result = callbacks->Open(nullptr, 10000);
    if (result != kAudioKitOk)
        return result;
    AudioKitDecoder* decoder = nullptr;
    result = AudioKitCreateDecoder(*source, suggestedType, raw, info, nullptr, &decoder);
    if (result != kAudioKitOk)
        return result;
    sound->format = decoder->Format();
    int channels = sound->format.channels;
    const uint32_t chunkFrames = 16384;
    uint64_t frames = 0;
    // A length the data announces sizes the sample once, so that it is neither
    // moved while it grows nor copied to fit at the end. Only a length within
    // 256 times the encoded size is believed: a header alone cannot make the
    // kit reserve memory out of all proportion to its data. A length measured
    // through the song is believed within the budget.
    const uint64_t kMaxExpansion = 256;
    const uint64_t sourceBytes = source->Size();
    const uint64_t budget = DecodeBudgetFrames(sourceBytes);
    if (sound->format.lengthKnown && sound->format.lengthFrames > budget)
    {
        // Refused before a frame is rendered.
        AudioKitDestroyDecoder(decoder);
        return kAudioKitErrMemory;
    }
    const uint64_t announcedBytes = sound->format.lengthFrames * uint64_t(channels) * sizeof(float);
    const bool believable = sound->format.lengthKnown && sound->format.lengthFrames < kMaxSampleFrames &&
                            sourceBytes != AudioKitByteSource::kUnknownSize &&
                            (announcedBytes <= sourceBytes * kMaxExpansion || sound->format.lengthMeasured);
    // The sample data the allocator refuses fails the sound as out of memory
    // (with callbacks this runs on the kit's loader thread).
    if (believable && !AudioKitTryReserve(sound->samples, size_t(sound->format.lengthFrames + chunkFrames) * channels))
        result = kAudioKitErrMemory;
    while (result == kAudioKitOk)
    {
        if (frames >= budget || !AudioKitTryResize(sound->samples, size_t(frames + chunkFrames) * channels))
        {
            result = kAudioKitErrMemory;
            break;
        }
        uint32_t got = 0;
        int read = decoder->Read(sound->samples.data() + size_t(frames) * channels, chunkFrames, &got);
        frames += got;
        if (read == kAudioKitErrFileEndOfData)
            break;
        if (read == kAudioKitErrNotReady)
        {
            // Bytes that stopped coming: the rest of the sound is still on its
            // way, and what decoded so far would be a sound cut short that
            // looks whole. The sound fails as not ready, to be made again.
            result = read;
            break;
        }
        if (read != kAudioKitOk)
        {
            // Damaged data after a good start: what decoded is the sound, and
            // its creator can ask that it is not the whole of the data.
            if (frames == 0)
                result = kAudioKitErrFileBad;
            else
            {
                sound->dataDamaged = true;
                sound->damageEndedOn = read;
            }
            break;
        }
    }
    // Damage the decoder stepped over leaves a sound that plays, but not all
    // of the data: the creator is told, as a stream's owner is at Update.
    if (decoder->FoundDamage())
        sound->dataDamaged = true;
    AudioKitDestroyDecoder(decoder);
    sound->samples.resize(size_t(frames) * channels);
    // Sized from a length that held, the spare room is under one chunk.
    if (!believable || sound->samples.capacity() - sound->samples.size() > size_t(chunkFrames) * channels)
        sound->samples.shrink_to_fit();
    // The length is what really decoded, whatever the header claimed.
    sound->format.lengthFrames = frames;
    sound->format.lengthKnown = true;
    return result;
}
}

uint32_t AudioKitMergeMode(uint32_t old, uint32_t mode)
{
    uint32_t result = old;
    if (mode & (kAudioKitModeLoopOff | kAudioKitModeLoopNormal))
        result = (result & ~(kAudioKitModeLoopOff | kAudioKitModeLoopNormal)) |
                 (mode & kAudioKitModeLoopNormal ? kAudioKitModeLoopNormal : kAudioKitModeLoopOff);
    if (mode & (kAudioKitMode2D | kAudioKitMode3D))
        result = (result & ~(kAudioKitMode2D | kAudioKitMode3D)) | (mode & kAudioKitMode3D ? kAudioKitMode3D : kAudioKitMode2D);
    result |= mode & kAudioKitMode3DCustomRolloff;
    return result;
}

int AudioKitSystem::CreateSound(const char* nameOrData, uint32_t mode, AudioKitCreateSoundInfo* info, AudioKitSound** sound)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("CreateSound");
    if (!sound)
        return kAudioKitErrInvalidParam;
    *sound = nullptr;
    if (info && info->size != static_cast<int32_t>(sizeof(AudioKitCreateSoundInfo)))
        return kAudioKitErrInvalidParam;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->initialized)
            return kAudioKitErrUninitialized;
    }
    bool fromMemory = mode & (kAudioKitModeOpenMemory | kAudioKitModeOpenMemoryPoint);
    bool userCallbacks = info && info->fileOpen && !fromMemory;
    if (!nameOrData && !userCallbacks)
        return kAudioKitErrInvalidParam;
    if ((mode & kAudioKitModeOpenUser) && !fromMemory && !userCallbacks)
        return kAudioKitErrUnsupported;

    AudioKitSoundImpl* created = AudioKitNew<AudioKitSoundImpl>(kAudioKitMemoryNormal);
    if (!created)
        return kAudioKitErrMemory;
    created->system = self;
    AudioKitByteSource* source = nullptr;
    int result = kAudioKitOk;
    // The in-memory copy and the path are the caller's thread's: refused,
    // they fail the sound as out of memory.
    try
    {
        if (userCallbacks)
        {
            source = AudioKitNew<AudioKitCallbackByteSource>(kAudioKitMemoryStreamFile, *info, nameOrData);
        }
        else if (fromMemory)
        {
            if (!info || info->length == 0)
                result = kAudioKitErrInvalidParam;
            else if (mode & kAudioKitModeOpenMemoryPoint)
                source = AudioKitNew<AudioKitMemoryByteSource>(kAudioKitMemoryStreamFile, reinterpret_cast<const uint8_t*>(nameOrData), info->length);
            else
            {
                // The kit keeps its own copy: the caller may free its bytes at once.
                created->memoryCopy.assign(reinterpret_cast<const uint8_t*>(nameOrData), reinterpret_cast<const uint8_t*>(nameOrData) + info->length);
                source = AudioKitNew<AudioKitMemoryByteSource>(kAudioKitMemoryStreamFile, created->memoryCopy.data(), created->memoryCopy.size());
            }
        }
        else
        {
            KitString path;
            if (mode & kAudioKitModeUnicodeName)
            {
                if (!Utf16ToUtf8(nameOrData, path))
                    result = kAudioKitErrInvalidParam;
            }
            else
                path = nameOrData;
            if (result == kAudioKitOk)
            {
                auto* file = AudioKitNew<AudioKitFileByteSource>(kAudioKitMemoryStreamFile);
                source = file;
                if (file)
                    result = file->Open(path.c_str(), info ? info->fileOffset : 0, info ? info->length : 0);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        result = kAudioKitErrMemory;
    }
    if (result == kAudioKitOk && !source)
        result = kAudioKitErrMemory;

    int suggested = info ? info->suggestedType : 0;
    bool raw = (mode & kAudioKitModeOpenRaw) != 0;
    if (result == kAudioKitOk)
    {
        if (mode & kAudioKitModeCreateStream)
        {
            uint32_t decodeFrames = info && info->decodeBufferSize ? info->decodeBufferSize : 16384;
            // The stream owns the source from here, also when it fails.
            result = AudioKitStartStream(created, source, suggested, raw, info, decodeFrames,
                                         (mode & kAudioKitModeAccurateTime) != 0);
            source = nullptr;
            if (result == kAudioKitOk)
            {
                created->format = created->stream->format;
                if (info && created->format.lengthKnown)
                    created->initialSeek = std::min<uint64_t>(info->initialSeekPosition, created->format.lengthFrames);
            }
        }
        else if (userCallbacks)
        {
            // The caller's file callbacks never run on the caller's thread. A
            // system out of threads fails the sound as out of resources.
            try
            {
                std::thread loader([&] { result = DecodeAll(created, source, suggested, raw, info); });
                loader.join();
            }
            catch (const std::system_error&)
            {
                result = kAudioKitErrMemory;
            }
        }
        else
            result = DecodeAll(created, source, suggested, raw, info);
    }
    AudioKitDelete(source, kAudioKitMemoryStreamFile);
    if (!created->stream)
        created->memoryCopy = {};
    std::unique_lock<std::recursive_mutex> guard(self->lock);
    // Room in the kit's list, and in the one a release during a mixer block
    // parks it in, so that neither the push_back nor its release allocates.
    const size_t count = self->sounds.size() + 1;
    if (result == kAudioKitOk && (!AudioKitTryReserveRoom(self->sounds, count) ||
                                  !AudioKitTryReserveRoom(self->releasedSounds, self->releasedSounds.size() + count)))
        result = kAudioKitErrMemory;
    if (result != kAudioKitOk)
    {
        guard.unlock();
        AudioKitStopStream(created->stream);
        created->stream = nullptr;
        AudioKitDelete(created, kAudioKitMemoryNormal);
        return result;
    }
    // Plays start at the default rate: one the data gives (a raw record's, a
    // codec header's) holds to the channel's largest as SetDefaults' does, or
    // a block would need more source frames than its scratch has room for.
    created->defaultFrequency = std::min(static_cast<float>(created->format.frequency), kAudioKitMaxFrequency);
    created->mode = AudioKitMergeMode(kAudioKitModeLoopOff | kAudioKitMode2D, mode) |
                    (mode & ~(kAudioKitModeLoopOff | kAudioKitModeLoopNormal | kAudioKitMode2D | kAudioKitMode3D));
    self->sounds.push_back(created);
    *sound = created;
    return kAudioKitOk;
}

void AudioKitDestroySound(AudioKitSoundImpl* sound)
{
    AudioKitSystemImpl* system = sound->system;
    {
        // Queued plays of the sound are applied first, then its channels end
        // on both sides.
        std::lock_guard<std::mutex> commandGuard(system->commandLock);
        system->DrainCommands();
        for (size_t i = 0; i < system->mainChannels.size(); ++i)
            if (system->mainChannels[i].slot.active && system->mainChannels[i].slot.sound == sound)
                system->MainEnd(i);
    }
    for (AudioKitChannelSlot& slot : system->channels)
        if (slot.active && slot.sound == sound)
            system->EndChannel(slot);
    auto& all = system->sounds;
    all.erase(std::remove(all.begin(), all.end(), sound), all.end());
    if (system->mixingBlock)
    {
        // The mixer may be reading its frames with the lock released.
        system->releasedSounds.push_back(sound);
        return;
    }
    AudioKitFreeSound(sound);
}

void AudioKitFreeSound(AudioKitSoundImpl* sound)
{
    AudioKitStopStream(sound->stream);
    sound->stream = nullptr;
    AudioKitDelete(sound, kAudioKitMemoryNormal);
}

int AudioKitSound::Release()
{
    AudioKitSoundImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    AudioKitDestroySound(self);
    return kAudioKitOk;
}

// A sound's defaults, mode and user data are main-thread state that plays read
// under the command lock (the mixer never reads them); its format is fixed
// when it is made.
int AudioKitSound::GetDefaults(float* frequency, int* priority)
{
    AudioKitSoundImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SoundGetDefaults");
    std::lock_guard<std::mutex> held(self->system->commandLock);
    if (frequency)
        *frequency = self->defaultFrequency;
    if (priority)
        *priority = self->defaultPriority;
    return kAudioKitOk;
}

int AudioKitSound::SetDefaults(float frequency, int priority)
{
    AudioKitSoundImpl* self = Impl(this);
    // Plays start at this rate without passing SetFrequency: the same bounds.
    if (!(frequency > 0) || !std::isfinite(frequency) || priority < 0 || priority > 256)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    self->defaultFrequency = std::min(frequency, kAudioKitMaxFrequency);
    self->defaultPriority = priority;
    return kAudioKitOk;
}

int AudioKitSound::GetLength(unsigned int* length, uint32_t unit)
{
    AudioKitSoundImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SoundGetLength");
    if (!length)
        return kAudioKitErrInvalidParam;
    // Fixed when the sound was made: read without a lock.
    if (!self->format.lengthKnown)
    {
        *length = 0xFFFFFFFFu;
        return kAudioKitOk;
    }
    uint64_t frames = self->format.lengthFrames;
    if (unit == kAudioKitTimePCM)
        *length = static_cast<unsigned int>(std::min<uint64_t>(frames, 0xFFFFFFFFu));
    else if (unit == kAudioKitTimeMilliseconds)
        *length = static_cast<unsigned int>(std::min<uint64_t>(frames * 1000 / uint64_t(self->format.frequency), 0xFFFFFFFFu));
    else
        return kAudioKitErrInvalidParam;
    return kAudioKitOk;
}

int AudioKitSound::GetFormat(int* type, int* format, int* channels, int* bits)
{
    AudioKitSoundImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SoundGetFormat");
    // Fixed when the sound was made: read without a lock.
    if (type)
        *type = self->format.type;
    if (format)
        *format = self->format.format;
    if (channels)
        *channels = self->format.channels;
    if (bits)
        *bits = self->format.bits;
    return kAudioKitOk;
}

int AudioKitSound::SetMode(uint32_t mode)
{
    AudioKitSoundImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SoundSetMode");
    std::lock_guard<std::mutex> held(self->system->commandLock);
    self->mode = AudioKitMergeMode(self->mode, mode);
    return kAudioKitOk;
}

int AudioKitSound::GetMode(uint32_t* mode)
{
    AudioKitSoundImpl* self = Impl(this);
    if (!mode)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *mode = self->mode;
    return kAudioKitOk;
}

int AudioKitSound::SetUserData(void* userData)
{
    AudioKitSoundImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->commandLock);
    self->userData = userData;
    return kAudioKitOk;
}

int AudioKitSound::GetUserData(void** userData)
{
    AudioKitSoundImpl* self = Impl(this);
    if (!userData)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *userData = self->userData;
    return kAudioKitOk;
}

int AudioKitSound::GetDataDamaged(bool* damaged, int* endedOn)
{
    AudioKitSoundImpl* self = Impl(this);
    if (!damaged)
        return kAudioKitErrInvalidParam;
    // Set before the sound was handed out and never changed after.
    *damaged = self->dataDamaged;
    if (endedOn)
        *endedOn = self->damageEndedOn;
    return kAudioKitOk;
}
