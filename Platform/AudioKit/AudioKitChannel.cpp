#include <algorithm>
#include <cmath>
#include "Platform/AudioKit/AudioKitInternal.h"

// Handles: low 12 bits the slot index + 1, high 20 bits the slot's generation.
namespace
{
constexpr uint32_t kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

bool VectorIsFinite(const AudioKitVector* v)
{
    return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
}

uint32_t AudioKitSystemImpl::HandleOf(size_t index) const
{
    return static_cast<uint32_t>(index + 1) | (channels[index].generation << kIndexBits);
}

AudioKitChannelSlot* AudioKitSystemImpl::Resolve(uint32_t handle)
{
    uint32_t index = (handle & kIndexMask);
    if (index == 0 || index > channels.size())
        return nullptr;
    AudioKitChannelSlot& slot = channels[index - 1];
    if (!slot.active || (slot.generation & ((1u << (32 - kIndexBits)) - 1)) != (handle >> kIndexBits))
        return nullptr;
    return &slot;
}

void AudioKitSystemImpl::EndChannel(AudioKitChannelSlot& slot)
{
    if (slot.sound && slot.sound->stream && slot.sound->streamChannel == HandleOf(static_cast<size_t>(&slot - channels.data())))
        slot.sound->streamChannel = 0;
    if (slot.dsp)
        slot.dsp->playedOn = 0;
    slot.active = false;
    slot.sound = nullptr;
    slot.dsp = nullptr;
    // Old handles to this slot stop resolving.
    slot.generation = (slot.generation + 1) & ((1u << (32 - kIndexBits)) - 1);
    if (slot.generation == 0)
        slot.generation = 1;
}

int AudioKitSystemImpl::AllocateChannel(int priority, size_t* index)
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (!channels[i].active)
        {
            *index = i;
            return kAudioKitOk;
        }
    // Every channel is busy: take the least important one (highest priority
    // number, then the quietest, then the oldest) unless it matters more.
    size_t victim = 0;
    for (size_t i = 1; i < channels.size(); ++i)
    {
        const AudioKitChannelSlot& a = channels[i];
        const AudioKitChannelSlot& b = channels[victim];
        if (a.priority != b.priority ? a.priority > b.priority
            : a.audibility != b.audibility ? a.audibility < b.audibility
            : a.playOrder < b.playOrder)
            victim = i;
    }
    if (channels.empty() || channels[victim].priority < priority)
        return kAudioKitErrChannelAlloc;
    EndChannel(channels[victim]);
    *index = victim;
    return kAudioKitOk;
}

int AudioKitSystem::PlaySound(int channelIndex, AudioKitSound* sound, bool paused, AudioKitChannel* channel)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("PlaySound");
    if (!sound || !channel || channelIndex != -1)
        return kAudioKitErrInvalidParam;
    AudioKitSoundImpl* played = Impl(sound);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    if (played->stream && played->streamChannel)
    {
        // A stream has one decoder: a new play takes it from the old channel.
        if (AudioKitChannelSlot* old = self->Resolve(played->streamChannel))
            self->EndChannel(*old);
        played->streamChannel = 0;
    }
    size_t index = 0;
    int result = self->AllocateChannel(played->defaultPriority, &index);
    if (result != kAudioKitOk)
        return result;
    AudioKitChannelSlot& slot = self->channels[index];
    uint32_t generation = slot.generation;
    slot = AudioKitChannelSlot{};
    slot.generation = generation;
    slot.active = true;
    slot.sound = played;
    slot.group = self->master;
    slot.frequency = played->defaultFrequency;
    slot.priority = played->defaultPriority;
    slot.paused = paused;
    slot.mode = played->mode;
    slot.playOrder = ++self->playCounter;
    if (played->stream)
    {
        played->streamChannel = self->HandleOf(index);
        played->stream->loop = (slot.mode & kAudioKitModeLoopNormal) != 0;
        AudioKitRestartStream(played->stream, played->initialSeek);
    }
    *channel = AudioKitChannel(self, self->HandleOf(index));
    return kAudioKitOk;
}

int AudioKitSystem::PlayDSP(int channelIndex, AudioKitDSP* dsp, bool paused, AudioKitChannel* channel)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("PlayDSP");
    if (!dsp || !channel || channelIndex != -1)
        return kAudioKitErrInvalidParam;
    AudioKitDSPImpl* unit = Impl(dsp);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    // A unit plays either in a chain or as a channel's source.
    AudioKitDetachDSP(unit);
    size_t index = 0;
    int result = self->AllocateChannel(128, &index);
    if (result != kAudioKitOk)
        return result;
    AudioKitChannelSlot& slot = self->channels[index];
    uint32_t generation = slot.generation;
    slot = AudioKitChannelSlot{};
    slot.generation = generation;
    slot.active = true;
    slot.dsp = unit;
    slot.group = self->master;
    slot.paused = paused;
    slot.mode = kAudioKitModeLoopOff | kAudioKitMode2D;
    slot.playOrder = ++self->playCounter;
    unit->playedOn = self->HandleOf(index);
    *channel = AudioKitChannel(self, unit->playedOn);
    return kAudioKitOk;
}

// Every channel operation: the lock, the slot of a valid handle, or 36.
#define CHANNEL_OPERATION(name)                                                  \
    AUDIOKIT_INJECTED(name);                                                     \
    if (!m_System)                                                               \
        return kAudioKitErrInvalidHandle;                                        \
    AudioKitSystemImpl* system_ = Impl(m_System);                                \
    std::lock_guard<std::recursive_mutex> guard_(system_->lock);                 \
    AudioKitChannelSlot* slot = system_->Resolve(m_Handle);                      \
    if (!slot)                                                                   \
        return kAudioKitErrInvalidHandle

int AudioKitChannel::Stop()
{
    CHANNEL_OPERATION("ChannelStop");
    system_->EndChannel(*slot);
    return kAudioKitOk;
}

int AudioKitChannel::SetPaused(bool paused)
{
    CHANNEL_OPERATION("ChannelSetPaused");
    slot->paused = paused;
    return kAudioKitOk;
}

int AudioKitChannel::GetPaused(bool* paused)
{
    CHANNEL_OPERATION("ChannelGetPaused");
    if (!paused)
        return kAudioKitErrInvalidParam;
    *paused = slot->paused;
    return kAudioKitOk;
}

int AudioKitChannel::IsPlaying(bool* playing)
{
    CHANNEL_OPERATION("ChannelIsPlaying");
    if (!playing)
        return kAudioKitErrInvalidParam;
    *playing = true;
    return kAudioKitOk;
}

int AudioKitChannel::SetVolume(float volume)
{
    CHANNEL_OPERATION("ChannelSetVolume");
    if (!(volume >= 0))
        return kAudioKitErrInvalidParam;
    slot->volume = std::min(volume, 1.0f);
    return kAudioKitOk;
}

int AudioKitChannel::GetVolume(float* volume)
{
    CHANNEL_OPERATION("ChannelGetVolume");
    if (!volume)
        return kAudioKitErrInvalidParam;
    *volume = slot->volume;
    return kAudioKitOk;
}

int AudioKitChannel::SetFrequency(float frequency)
{
    CHANNEL_OPERATION("ChannelSetFrequency");
    if (!std::isfinite(frequency))
        return kAudioKitErrInvalidParam;
    // Playing backwards is not offered: negative and zero rates hold the channel still.
    slot->frequency = std::clamp(frequency, 0.0f, 16.0f * kAudioKitSampleRate);
    return kAudioKitOk;
}

int AudioKitChannel::GetFrequency(float* frequency)
{
    CHANNEL_OPERATION("ChannelGetFrequency");
    if (!frequency)
        return kAudioKitErrInvalidParam;
    *frequency = slot->frequency;
    return kAudioKitOk;
}

int AudioKitChannel::SetPan(float pan)
{
    CHANNEL_OPERATION("ChannelSetPan");
    if (!(pan >= -1 && pan <= 1))
        return kAudioKitErrInvalidParam;
    slot->pan = pan;
    return kAudioKitOk;
}

int AudioKitChannel::SetMute(bool mute)
{
    CHANNEL_OPERATION("ChannelSetMute");
    slot->mute = mute;
    return kAudioKitOk;
}

int AudioKitChannel::SetPriority(int priority)
{
    CHANNEL_OPERATION("ChannelSetPriority");
    if (priority < 0 || priority > 256)
        return kAudioKitErrInvalidParam;
    slot->priority = priority;
    return kAudioKitOk;
}

int AudioKitChannel::GetPriority(int* priority)
{
    CHANNEL_OPERATION("ChannelGetPriority");
    if (!priority)
        return kAudioKitErrInvalidParam;
    *priority = slot->priority;
    return kAudioKitOk;
}

int AudioKitChannel::SetDelay(int delayType, unsigned int high, unsigned int low)
{
    CHANNEL_OPERATION("ChannelSetDelay");
    uint64_t clock = (uint64_t(high) << 32) | low;
    if (delayType == kAudioKitDelayStart)
        slot->startClock = clock;
    else if (delayType == kAudioKitDelayEnd)
        slot->endClock = clock;
    else
        return kAudioKitErrInvalidParam;
    return kAudioKitOk;
}

int AudioKitChannel::GetDelay(int delayType, unsigned int* high, unsigned int* low)
{
    CHANNEL_OPERATION("ChannelGetDelay");
    uint64_t clock;
    if (delayType == kAudioKitDelayStart)
        clock = slot->startClock;
    else if (delayType == kAudioKitDelayEnd)
        clock = slot->endClock;
    else
        return kAudioKitErrInvalidParam;
    if (high)
        *high = static_cast<unsigned int>(clock >> 32);
    if (low)
        *low = static_cast<unsigned int>(clock & 0xFFFFFFFFu);
    return kAudioKitOk;
}

int AudioKitChannel::SetPosition(unsigned int position, uint32_t unit)
{
    CHANNEL_OPERATION("ChannelSetPosition");
    if (!slot->sound)
        return kAudioKitErrBadCommand;
    uint64_t frames = position;
    if (unit == kAudioKitTimeMilliseconds)
        frames = uint64_t(position) * uint64_t(slot->sound->format.frequency) / 1000;
    else if (unit != kAudioKitTimePCM)
        return kAudioKitErrInvalidParam;
    const AudioKitSoundFormat& format = slot->sound->format;
    if (format.lengthKnown && frames > format.lengthFrames)
        return kAudioKitErrInvalidPosition;
    if (slot->sound->stream)
    {
        AudioKitRestartStream(slot->sound->stream, frames);
        slot->position = 0;
    }
    else
        slot->position = static_cast<double>(frames);
    return kAudioKitOk;
}

int AudioKitChannel::GetPosition(unsigned int* position, uint32_t unit)
{
    CHANNEL_OPERATION("ChannelGetPosition");
    if (!position || !slot->sound)
        return kAudioKitErrInvalidParam;
    uint64_t frames = static_cast<uint64_t>(slot->position);
    if (AudioKitStream* stream = slot->sound->stream)
    {
        std::lock_guard<std::mutex> streamGuard(stream->lock);
        frames += stream->startOffset;
        if (slot->sound->format.lengthKnown && slot->sound->format.lengthFrames > 0)
            frames %= slot->sound->format.lengthFrames;
    }
    if (unit == kAudioKitTimeMilliseconds)
        frames = frames * 1000 / uint64_t(slot->sound->format.frequency);
    else if (unit != kAudioKitTimePCM)
        return kAudioKitErrInvalidParam;
    *position = static_cast<unsigned int>(std::min<uint64_t>(frames, 0xFFFFFFFFu));
    return kAudioKitOk;
}

int AudioKitChannel::SetReverbProperties(const AudioKitChannelReverb* properties)
{
    CHANNEL_OPERATION("ChannelSetReverbProperties");
    if (!properties)
        return kAudioKitErrInvalidParam;
    slot->reverbRoom = std::clamp(properties->room, -10000, 1000);
    return kAudioKitOk;
}

int AudioKitChannel::SetChannelGroup(AudioKitChannelGroup* group)
{
    CHANNEL_OPERATION("ChannelSetChannelGroup");
    slot->group = group ? Impl(group) : system_->master;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity)
{
    CHANNEL_OPERATION("ChannelSet3DAttributes");
    if (!VectorIsFinite(position) || !VectorIsFinite(velocity))
        return kAudioKitErrInvalidParam;
    if (position)
        slot->position3D = *position;
    if (velocity)
        slot->velocity = *velocity;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CHANNEL_OPERATION("ChannelSet3DMinMaxDistance");
    if (!(minDistance >= 0) || !(maxDistance >= minDistance))
        return kAudioKitErrInvalidParam;
    slot->minDistance = minDistance;
    slot->maxDistance = maxDistance;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_OPERATION("ChannelSet3DConeSettings");
    if (!(insideAngle >= 0 && insideAngle <= 360) || !(outsideAngle >= insideAngle && outsideAngle <= 360) ||
        !(outsideVolume >= 0 && outsideVolume <= 1))
        return kAudioKitErrInvalidParam;
    slot->coneInside = insideAngle;
    slot->coneOutside = outsideAngle;
    slot->coneOutsideVolume = outsideVolume;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DConeOrientation(const AudioKitVector* orientation)
{
    CHANNEL_OPERATION("ChannelSet3DConeOrientation");
    if (!orientation || !VectorIsFinite(orientation))
        return kAudioKitErrInvalidParam;
    slot->coneOrientation = *orientation;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DSpread(float degrees)
{
    CHANNEL_OPERATION("ChannelSet3DSpread");
    if (!(degrees >= 0 && degrees <= 360))
        return kAudioKitErrInvalidParam;
    slot->spread = degrees;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DPanLevel(float level)
{
    CHANNEL_OPERATION("ChannelSet3DPanLevel");
    if (!(level >= 0 && level <= 1))
        return kAudioKitErrInvalidParam;
    slot->panLevel = level;
    return kAudioKitOk;
}

int AudioKitChannel::Set3DDopplerLevel(float level)
{
    CHANNEL_OPERATION("ChannelSet3DDopplerLevel");
    if (!(level >= 0 && level <= 5))
        return kAudioKitErrInvalidParam;
    slot->dopplerLevel = level;
    return kAudioKitOk;
}

int AudioKitChannel::GetCurrentSound(AudioKitSound** sound)
{
    CHANNEL_OPERATION("ChannelGetCurrentSound");
    if (!sound)
        return kAudioKitErrInvalidParam;
    *sound = slot->sound;
    return kAudioKitOk;
}

int AudioKitChannel::SetMode(uint32_t mode)
{
    CHANNEL_OPERATION("ChannelSetMode");
    slot->mode = AudioKitMergeMode(slot->mode, mode);
    if (slot->sound && slot->sound->stream)
        AudioKitSetStreamLoop(slot->sound->stream, (slot->mode & kAudioKitModeLoopNormal) != 0);
    return kAudioKitOk;
}

int AudioKitChannel::GetMode(uint32_t* mode)
{
    CHANNEL_OPERATION("ChannelGetMode");
    if (!mode)
        return kAudioKitErrInvalidParam;
    *mode = slot->mode;
    return kAudioKitOk;
}

int AudioKitChannel::SetUserData(void* userData)
{
    CHANNEL_OPERATION("ChannelSetUserData");
    slot->userData = userData;
    return kAudioKitOk;
}

int AudioKitChannel::GetUserData(void** userData)
{
    CHANNEL_OPERATION("ChannelGetUserData");
    if (!userData)
        return kAudioKitErrInvalidParam;
    *userData = slot->userData;
    return kAudioKitOk;
}
