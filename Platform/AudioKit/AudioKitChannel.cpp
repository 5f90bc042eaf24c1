/*
 * Plays sounds and DSP units on channels that are kept twice: mainChannels is what callers see and
 * change, channels is what the mixer's side works on. A call takes commandLock, changes the main
 * view and queues a command, which ApplyCommand later carries out on the mixer's slot. News
 * travels back through the atomics in published: which play ended, its position and its
 * audibility. Generations tie the two sides together, since a handle, a setting or a stop acts
 * only on the play whose generation it carries. Where both locks are needed, lock is taken before
 * commandLock.
 */
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Platform/AudioKit/AudioKitInternal.h"

// Handles: low 12 bits the slot index + 1, high 20 bits the slot's generation.
namespace
{
// Index 4 with generation 3 gives 5 | (3 << 12) = 12293. Storing the index plus one keeps 0 free
// as a handle that never resolves, which leaves room for 4095 slots.
constexpr uint32_t kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// A slot's play over, on either side: old handles to it stop resolving.
void ChannelSlotRetire(AudioKitChannelSlot& slot)
{
    slot.active = false;
    slot.sound = nullptr;
    slot.dsp = nullptr;
    // The generation wraps within the 20 bits a handle can carry, and 0 is skipped: after 0xFFFFF
    // comes 1. Both sides retire slots through this function, so they count in the same way.
    slot.generation = (slot.generation + 1) & ((1u << (32 - kIndexBits)) - 1);
    if (slot.generation == 0)
        slot.generation = 1;
}

// A slot's new play, on either side: the defaults and what the play names.
AudioKitChannelSlot ChannelSlotStarted(uint32_t generation, const AudioKitPlayPayload& play, AudioKitChannelGroupImpl* group)
{
    AudioKitChannelSlot slot;
    slot.generation = generation;
    slot.active = true;
    slot.sound = play.sound;
    slot.dsp = play.dsp;
    slot.group = group;
    slot.paused = play.paused;
    slot.frequency = play.frequency;
    slot.priority = play.priority;
    slot.mode = play.mode;
    return slot;
}

// A null vector passes, because Set3DAttributes takes null as "leave this one alone". Callers that
// need a vector test for null themselves.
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
    // The low bits hold the index plus one, so valid values run from 1 to the number of slots;
    // anything else cannot name a slot.
    uint32_t index = (handle & kIndexMask);
    if (index == 0 || index > channels.size())
        return nullptr;
    AudioKitChannelSlot& slot = channels[index - 1];
    // An old handle to a reused slot has the right index but an earlier generation, and fails
    // here.
    if (!slot.active || (slot.generation & ((1u << (32 - kIndexBits)) - 1)) != (handle >> kIndexBits))
        return nullptr;
    return &slot;
}

void AudioKitSystemImpl::EndChannel(AudioKitChannelSlot& slot)
{
    // The slot has to be an element of channels, since its index is worked out from its address.
    const size_t index = static_cast<size_t>(&slot - channels.data());
    // Stored before the slot is retired, because retiring moves the generation on. The main thread
    // compares this value with its own view's generation to learn that the play is over. The
    // release store pairs with the acquire loads in MainResolve and MainAllocate.
    if (published)
        published[index].endedGeneration.store(slot.generation, std::memory_order_release);
    ChannelSlotRetire(slot);
}

// The main thread's side.

AudioKitMainChannel* AudioKitSystemImpl::MainResolve(uint32_t handle)
{
    uint32_t index = (handle & kIndexMask);
    if (index == 0 || index > mainChannels.size())
        return nullptr;
    AudioKitMainChannel& view = mainChannels[index - 1];
    if (!view.slot.active)
        return nullptr;
    // Tested before the handle's generation, so even a stale handle to this slot clears away a
    // play that has ended.
    if (published[index - 1].endedGeneration.load(std::memory_order_acquire) == view.slot.generation)
    {
        MainEnd(index - 1);  // the mixer ended it: the sound came to its end
        return nullptr;
    }
    if ((view.slot.generation & ((1u << (32 - kIndexBits)) - 1)) != (handle >> kIndexBits))
        return nullptr;
    return &view;
}

void AudioKitSystemImpl::MainEnd(size_t index)
{
    AudioKitChannelSlot& slot = mainChannels[index].slot;
    const uint32_t handle = static_cast<uint32_t>(index + 1) | (slot.generation << kIndexBits);
    // The sound and the unit may already name a newer play, so their links are cleared only if
    // they still point to this one. The handle is rebuilt before the slot is retired, while the
    // generation is still that of the ending play.
    if (slot.sound && slot.sound->stream && slot.sound->streamChannel == handle)
        slot.sound->streamChannel = 0;
    if (slot.dsp && slot.dsp->playedOn == handle)
        slot.dsp->playedOn = 0;
    ChannelSlotRetire(slot);
}

// Finds a slot for a new play: first a free one or one the mixer has finished with, otherwise the
// least important busy one. On success the main view of the slot is inactive and already carries
// the generation the new play will use.
int AudioKitSystemImpl::MainAllocate(int priority, size_t* index)
{
    for (size_t i = 0; i < mainChannels.size(); ++i)
    {
        AudioKitMainChannel& view = mainChannels[i];
        // The mixer's end of a play is only noticed when someone looks, so a finished slot may
        // still be marked active here.
        if (view.slot.active && published[i].endedGeneration.load(std::memory_order_acquire) == view.slot.generation)
            MainEnd(i);
        if (!view.slot.active)
        {
            *index = i;
            return kAudioKitOk;
        }
    }
    // Every channel is busy: take the least important one (highest priority
    // number, then the quietest, then the oldest) unless it matters more.
    size_t victim = 0;
    for (size_t i = 1; i < mainChannels.size(); ++i)
    {
        const AudioKitChannelSlot& a = mainChannels[i].slot;
        const AudioKitChannelSlot& b = mainChannels[victim].slot;
        const float audibleA = published[i].audibility.load(std::memory_order_relaxed);
        const float audibleB = published[victim].audibility.load(std::memory_order_relaxed);
        // For example, priority 200 is given up before 128; among equals, audibility 0.1 goes
        // before 0.5; among equally loud ones the lower playOrder, which is the older play, goes
        // first.
        if (a.priority != b.priority ? a.priority > b.priority
            : audibleA != audibleB ? audibleA < audibleB
            : a.playOrder < b.playOrder)
            victim = i;
    }
    // A new play of equal priority may take the slot: a request at 128 replaces a victim at 128 or
    // 200, but is refused when the victim is at 100. The empty test comes first because there is
    // no element 0 to look at then.
    if (mainChannels.empty() || mainChannels[victim].slot.priority < priority)
        return kAudioKitErrChannelAlloc;
    // The Play that follows ends the mixer's old play of the slot.
    MainEnd(victim);
    *index = victim;
    return kAudioKitOk;
}

// Leaves the queue with one empty segment, which producer and consumer both start on. Calling it
// again drops queued commands, because Free runs first. Neither side may be using the queue
// meanwhile.
bool AudioKitCommandQueue::Start()
{
    Free();
    head = tail = AudioKitNew<AudioKitCommandSegment>(kAudioKitMemoryNormal);
    read = 0;
    return head != nullptr;
}

void AudioKitCommandQueue::Free()
{
    // Segments hang on two different links: next joins those in the queue, while link joins the
    // spare and returned ones. The following segment is read before the current one is deleted.
    auto freeList = [](AudioKitCommandSegment* segment, bool byNext) {
        while (segment)
        {
            AudioKitCommandSegment* after = byNext ? segment->next.load() : segment->link;
            AudioKitDelete(segment, kAudioKitMemoryNormal);
            segment = after;
        }
    };
    freeList(head, true);
    freeList(spare, false);
    freeList(returned.exchange(nullptr), false);
    head = tail = spare = nullptr;
    read = 0;
}

// The producer's half; callers hold commandLock, so there is one producer at a time. A false
// answer means the segment is full or the queue was not started, and the command was not taken.
bool AudioKitCommandQueue::Push(const AudioKitChannelCommand& command)
{
    if (!tail)
        return false;
    const size_t n = tail->written.load(std::memory_order_relaxed);
    if (n == kAudioKitCommandSegment)
        return false;
    tail->items[n] = command;
    // The count is raised after the item is written, with release order, so a consumer that sees
    // the new count also sees the whole command.
    tail->written.store(n + 1, std::memory_order_release);
    return true;
}

bool AudioKitCommandQueue::Grow()
{
    if (!tail)
        return false;
    // The returned list is taken in one exchange once the private spare list is empty. Taking the
    // whole list avoids popping single segments while the consumer pushes to it.
    if (!spare)
        spare = returned.exchange(nullptr, std::memory_order_acquire);
    AudioKitCommandSegment* segment = spare;
    if (segment)
        spare = segment->link;
    else if (!(segment = AudioKitNew<AudioKitCommandSegment>(kAudioKitMemoryNormal)))
        return false;
    // A reused segment still has its old count and links. They are reset before it is joined to
    // the queue, because the consumer may step onto it as soon as next is stored.
    segment->written.store(0, std::memory_order_relaxed);
    segment->next.store(nullptr, std::memory_order_relaxed);
    segment->link = nullptr;
    tail->next.store(segment, std::memory_order_release);
    tail = segment;
    return true;
}

// The consumer's half, for one thread at a time. It allocates and frees nothing: segments it has
// finished go back to the producer through returned. False means there is nothing to read for now,
// not that the queue is closed.
bool AudioKitCommandQueue::Pop(AudioKitChannelCommand& command)
{
    while (head)
    {
        if (read < head->written.load(std::memory_order_acquire))
        {
            command = head->items[read++];
            return true;
        }
        if (read < kAudioKitCommandSegment)
            return false;  // the producer is still filling this one
        // A segment is left only when every item in it was read and a successor exists. Until then
        // head stays on it, so head and tail never become null while the queue runs.
        AudioKitCommandSegment* next = head->next.load(std::memory_order_acquire);
        if (!next)
            return false;
        // Read through: handed back for the producer to fill again.
        AudioKitCommandSegment* done = head;
        head = next;
        read = 0;
        done->link = returned.load(std::memory_order_relaxed);
        // On failure the exchange writes the current top of the list into done->link, so the loop
        // only has to try again. Release order lets the producer see the link when it takes the
        // list.
        while (!returned.compare_exchange_weak(done->link, done, std::memory_order_release, std::memory_order_relaxed))
        {
        }
    }
    return false;
}

// Lets a full but wholly read segment be filled from its start again. It writes the count the
// producer uses and the index the consumer uses, so both must be kept out: Send calls it with both
// locks held.
void AudioKitCommandQueue::Rewind()
{
    if (head && head == tail && read == head->written.load(std::memory_order_relaxed))
    {
        head->written.store(0, std::memory_order_relaxed);
        read = 0;
    }
}

// Counts segments in the queue, the spare ones and the returned ones, which is all the memory the
// queue holds. The lists must not change while they are walked.
size_t AudioKitCommandQueue::Segments() const
{
    size_t count = 0;
    for (AudioKitCommandSegment* s = head; s; s = s->next.load())
        ++count;
    for (AudioKitCommandSegment* s = spare; s; s = s->link)
        ++count;
    for (AudioKitCommandSegment* s = returned.load(); s; s = s->link)
        ++count;
    return count;
}

// Numbers the command and queues it, trying until it is in. held must own commandLock on entry and
// owns it again on return, but may be released in between. The sequence is written into the
// caller's command, and MainPlay and SetPosition read it from there afterwards.
void AudioKitSystemImpl::Send(AudioKitChannelCommand& command, std::unique_lock<std::mutex>& held)
{
    command.sequence = ++commandSequence;
    while (!commands.Push(command))
    {
        // Full. With no block being mixed the main thread drains the queue
        // itself (taking the kit's lock before the command lock, the kit's
        // order) and the segment starts over; while the mixer is inside a
        // block, another segment follows this one: the main thread never waits
        // for the mixer.
        held.unlock();
        // try_lock gives up at once when another thread holds the lock. In PlayDSP this thread
        // already holds it, and because the mutex is recursive the attempt can still succeed.
        const bool drained = lock.try_lock();
        held.lock();
        if (drained)
        {
            DrainCommands();
            // Draining alone does not make room: the last segment stays full until its count is
            // reset, and Push would refuse again.
            commands.Rewind();
            lock.unlock();
            continue;
        }
        if (!commands.Grow())
        {
            // Out of memory: wait for the mixer to read on.
            held.unlock();
            // The unlocked yield gives other threads a chance to run before the next round tries
            // the lock, and then the allocation, again.
            std::this_thread::yield();
            held.lock();
        }
    }
}

namespace
{
// Moves one setting between a channel and a command's payload: into the
// payload on the main thread, out of it on the mixer.
template <bool kToSlot>
void TransferSetting(AudioKitChannelField field, AudioKitChannelSlot& slot, AudioKitChannelPayload& payload)
{
    // One switch serves both directions, so a field cannot be packed into one payload member and
    // unpacked from another. The cast covers settings whose type differs between slot and payload.
    auto move = [](auto& inSlot, auto& inPayload) {
        if constexpr (kToSlot)
            inSlot = static_cast<std::remove_reference_t<decltype(inSlot)>>(inPayload);
        else
            inPayload = static_cast<std::remove_reference_t<decltype(inPayload)>>(inSlot);
    };
    auto moveVector = [&](AudioKitVector& inSlot, float* inPayload) {
        move(inSlot.x, inPayload[0]);
        move(inSlot.y, inPayload[1]);
        move(inSlot.z, inPayload[2]);
    };
    switch (field)
    {
    case kAudioKitFieldPaused: move(slot.paused, payload.flag); break;
    case kAudioKitFieldVolume: move(slot.volume, payload.values[0]); break;
    case kAudioKitFieldFrequency: move(slot.frequency, payload.values[0]); break;
    case kAudioKitFieldPan: move(slot.pan, payload.values[0]); break;
    case kAudioKitFieldMute: move(slot.mute, payload.flag); break;
    case kAudioKitFieldPriority: move(slot.priority, payload.integer); break;
    // Settings that belong together travel together: SetDelay changes one clock, but both are
    // sent, so the mixer's pair matches the main view.
    case kAudioKitFieldDelay:
        move(slot.startClock, payload.clocks[0]);
        move(slot.endClock, payload.clocks[1]);
        break;
    case kAudioKitFieldReverb: move(slot.reverbRoom, payload.integer); break;
    case kAudioKitFieldGroup: move(slot.group, payload.group); break;
    case kAudioKitField3DAttributes:
        moveVector(slot.position3D, payload.values);
        // Position takes values 0 to 2 and velocity values 3 to 5.
        moveVector(slot.velocity, payload.values + 3);
        break;
    case kAudioKitFieldDistances:
        move(slot.minDistance, payload.values[0]);
        move(slot.maxDistance, payload.values[1]);
        break;
    case kAudioKitFieldCone:
        move(slot.coneInside, payload.values[0]);
        move(slot.coneOutside, payload.values[1]);
        move(slot.coneOutsideVolume, payload.values[2]);
        break;
    case kAudioKitFieldConeOrientation: moveVector(slot.coneOrientation, payload.values); break;
    case kAudioKitFieldSpread: move(slot.spread, payload.values[0]); break;
    case kAudioKitFieldPanLevel: move(slot.panLevel, payload.values[0]); break;
    case kAudioKitFieldDopplerLevel: move(slot.dopplerLevel, payload.values[0]); break;
    case kAudioKitFieldMode: move(slot.mode, payload.mode); break;
    // A new field needs a case here; without one the setting would be sent with nothing packed,
    // and the mixer's slot would not change.
    case kAudioKitFieldUserData: move(slot.userData, payload.pointer); break;
    }
}
}

// Sends the setting's current value from the main view, so the caller stores the new value first.
void AudioKitSystemImpl::SendSetting(size_t index, AudioKitChannelField field)
{
    // Called from the channel operations with commandLock held by their guard.
    AudioKitChannelCommand command;
    command.kind = kAudioKitCommandSetting;
    command.field = field;
    command.index = static_cast<uint32_t>(index);
    command.generation = mainChannels[index].slot.generation;
    TransferSetting<false>(field, mainChannels[index].slot, command.payload);
    // The operation's guard already owns the mutex. Adopting it lets Send unlock and lock it, and
    // release() below hands it back so that it is not unlocked twice.
    std::unique_lock<std::mutex> held(commandLock, std::adopt_lock);
    Send(command, held);
    held.release();
}

// The mixer's side.

void AudioKitSystemImpl::DrainCommands()
{
    // One command object is shared by all drains, so two must not run at once; Send holds lock
    // when it calls this.
    AudioKitChannelCommand& command = drainedCommand;  // sized with the system: nothing allocated here
    while (commands.Pop(command))
        ApplyCommand(command);
}

// Carries out one command on the mixer's slots. Commands run in the order they were queued, so a
// setting sent after a play finds that play's slot ready.
void AudioKitSystemImpl::ApplyCommand(const AudioKitChannelCommand& command)
{
    if (command.kind == kAudioKitCommandObject)
    {
        lastAppliedCommand = command.sequence;
        ApplyObjectCommand(command);
        return;
    }
    if (command.index >= channels.size())
        return;
    AudioKitChannelSlot& slot = channels[command.index];
    // Recorded even when the command turns out to be for a play that has ended: the number says
    // how far the queue was read, which is what GetPosition compares with.
    lastAppliedCommand = command.sequence;
    if (command.kind == kAudioKitCommandPlay)
    {
        // MainAllocate takes over a busy slot without sending a stop, so the old play may still be
        // running here.
        if (slot.active)
            EndChannel(slot);
        const AudioKitPlayPayload& play = command.payload.play;
        // The generation comes from the command, not from this slot's own count, so the mixer's
        // slot matches the handle the caller was given.
        slot = ChannelSlotStarted(command.generation, play, master);
        if (AudioKitSoundImpl* sound = slot.sound; sound && sound->stream)
        {
            // The loop flag is set before the restart, so the stream starts out with this play's
            // mode.
            sound->stream->loop = (slot.mode & kAudioKitModeLoopNormal) != 0;
            AudioKitRestartStream(sound->stream, sound->initialSeek);
        }
        return;
    }
    // Keeps a late stop or setting for an old play from hitting the new play in the same slot.
    if (!slot.active || slot.generation != command.generation)
        return;  // ended meanwhile
    switch (command.kind)
    {
    case kAudioKitCommandStop:
        EndChannel(slot);
        break;
    case kAudioKitCommandSetPosition:
        if (slot.sound && slot.sound->stream)
        {
            AudioKitRestartStream(slot.sound->stream, command.payload.clocks[0]);
            // For a stream, the slot counts from zero after each restart, and PublishChannels adds
            // the stream's startOffset to it. Other sounds hold the position itself.
            slot.position = 0;
        }
        else
            slot.position = static_cast<double>(command.payload.clocks[0]);
        break;
    default:
    {
        const bool loopWas = (slot.mode & kAudioKitModeLoopNormal) != 0;
        // TransferSetting takes a payload it may write to, and the command is const, so it works
        // on a copy.
        AudioKitChannelPayload payload = command.payload;
        TransferSetting<true>(command.field, slot, payload);
        const bool loop = (slot.mode & kAudioKitModeLoopNormal) != 0;
        // The stream keeps its own loop flag and is told only when the bit really changed, which
        // only the mode field can cause.
        if (slot.sound && slot.sound->stream && loop != loopWas)
            AudioKitSetStreamLoop(slot.sound->stream, loop);
        break;
    }
    }
}

// Copies what the main thread may ask about out of the mixer's slots, without a lock on the
// reader's side. Inactive slots are skipped and keep their last values, so readers must compare
// the generation.
void AudioKitSystemImpl::PublishChannels()
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const AudioKitChannelSlot& slot = channels[i];
        if (!slot.active)
            continue;
        double position = slot.position;
        if (slot.sound && slot.sound->stream)
        {
            uint64_t frames = static_cast<uint64_t>(slot.position);
            {
                // startOffset belongs to the stream's shared state and is read under the stream's
                // lock, held only for this one read.
                std::lock_guard<std::mutex> streamGuard(slot.sound->stream->lock);
                frames += slot.sound->stream->startOffset;
            }
            // A looping stream keeps counting past its end, so the position is folded back: offset
            // 900 plus 250 frames is 1150, which in a sound of 1000 frames is frame 150.
            if (slot.sound->format.lengthKnown && slot.sound->format.lengthFrames > 0)
                frames %= slot.sound->format.lengthFrames;
            position = static_cast<double>(frames);
        }
        AudioKitPublishedChannel& out = published[i];
        const uint32_t sequence = out.sequence.load(std::memory_order_relaxed);
        // An odd sequence marks the values as being written, and the next even one marks them
        // complete. The release fence keeps the value stores from becoming visible ahead of the
        // odd number; without it a reader could mix two blocks unnoticed.
        out.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        out.generation.store(slot.generation, std::memory_order_relaxed);
        out.appliedCommand.store(lastAppliedCommand, std::memory_order_relaxed);
        out.position.store(position, std::memory_order_relaxed);
        out.audibility.store(slot.audibility, std::memory_order_relaxed);
        out.sequence.store(sequence + 2, std::memory_order_release);
    }
}

// Common part of PlaySound and PlayDSP: picks a slot, sets up the main view and queues the play.
// held must own commandLock. If no slot can be had, nothing is sent and handle is not written.
int AudioKitSystemImpl::MainPlay(int priority, AudioKitSoundImpl* sound, AudioKitDSPImpl* dsp, bool paused,
                                 std::unique_lock<std::mutex>& held, uint32_t* handle)
{
    size_t index = 0;
    int result = MainAllocate(priority, &index);
    if (result != kAudioKitOk)
        return result;
    AudioKitMainChannel& view = mainChannels[index];
    const uint32_t generation = view.slot.generation;
    // These defaults serve a DSP unit, which has no sound to take them from. The 128 matches the
    // priority PlayDSP passes for finding a slot.
    AudioKitPlayPayload play{sound, dsp, kAudioKitSampleRate, 128, kAudioKitModeLoopOff | kAudioKitMode2D, paused};
    if (sound)
    {
        play.frequency = sound->defaultFrequency;
        play.priority = sound->defaultPriority;
        play.mode = sound->mode;
    }
    view.slot = ChannelSlotStarted(generation, play, master);
    view.slot.playOrder = ++playCounter;
    *handle = static_cast<uint32_t>(index + 1) | (generation << kIndexBits);
    AudioKitChannelCommand command;
    command.kind = kAudioKitCommandPlay;
    command.index = static_cast<uint32_t>(index);
    command.generation = generation;
    command.payload.play = play;
    // GetPosition answers with this until the mixer has published a block that includes the play,
    // so a stream with an initial seek does not report 0 first.
    view.soundPosition = sound && sound->stream ? double(sound->initialSeek) : 0.0;
    Send(command, held);
    // Only known after Send, which assigns the sequence.
    view.positionCommand = command.sequence;
    return kAudioKitOk;
}

// Takes commandLock but not lock, so a play can be queued while a block is being mixed.
// channelIndex has to be -1: callers cannot choose a slot.
int AudioKitSystem::PlaySound(int channelIndex, AudioKitSound* sound, bool paused, AudioKitChannel* channel)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("PlaySound");
    if (!sound || !channel || channelIndex != -1)
        return kAudioKitErrInvalidParam;
    AudioKitSoundImpl* played = Impl(sound);
    std::unique_lock<std::mutex> held(self->commandLock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    if (played->stream && played->streamChannel)
    {
        // A stream has one decoder: a new play takes it from the old channel.
        if (AudioKitMainChannel* old = self->MainResolve(played->streamChannel))
        {
            AudioKitChannelCommand stop;
            stop.kind = kAudioKitCommandStop;
            stop.index = static_cast<uint32_t>(old - self->mainChannels.data());
            stop.generation = old->slot.generation;
            // The stop command was filled in first, because MainEnd moves the generation on. The
            // stop is queued ahead of the new play, so the mixer ends the old channel before it
            // restarts the shared stream.
            self->MainEnd(stop.index);
            self->Send(stop, held);
        }
        played->streamChannel = 0;
    }
    uint32_t handle = 0;
    int result = self->MainPlay(played->defaultPriority, played, nullptr, paused, held, &handle);
    if (result != kAudioKitOk)
        return result;
    // Remembered so that the next play of this stream can find and stop this one; MainEnd clears
    // it when the channel ends.
    if (played->stream)
        played->streamChannel = handle;
    *channel = AudioKitChannel(self, handle);
    return kAudioKitOk;
}

int AudioKitSystem::PlayDSP(int channelIndex, AudioKitDSP* dsp, bool paused, AudioKitChannel* channel)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("PlayDSP");
    if (!dsp || !channel || channelIndex != -1)
        return kAudioKitErrInvalidParam;
    AudioKitDSPImpl* unit = Impl(dsp);
    // Taking the unit out of a chain changes what the mixer walks: the lock.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    // A unit plays either in a chain or as a channel's source.
    AudioKitDetachDSP(unit);
    std::unique_lock<std::mutex> held(self->commandLock);
    uint32_t handle = 0;
    int result = self->MainPlay(128, nullptr, unit, paused, held, &handle);
    if (result != kAudioKitOk)
        return result;
    // Lets the unit be traced to its channel; MainEnd sets it back to 0 if it still holds this
    // handle.
    unit->playedOn = handle;
    *channel = AudioKitChannel(self, handle);
    return kAudioKitOk;
}

// Every channel operation: the command lock (never the mixer's), the main
// thread's view of a valid handle, or 36. A setter's change goes to the
// mixer with CHANNEL_SENT.
#define CHANNEL_OPERATION(name)                                                      \
    AUDIOKIT_INJECTED(name);                                                         \
    if (!m_System)                                                                   \
        return kAudioKitErrInvalidHandle;                                            \
    AudioKitSystemImpl* system_ = Impl(m_System);                                    \
    std::lock_guard<std::mutex> guard_(system_->commandLock);                        \
    AudioKitMainChannel* view_ = system_->MainResolve(m_Handle);                     \
    if (!view_)                                                                      \
        return kAudioKitErrInvalidHandle;                                            \
    [[maybe_unused]] const size_t index_ = static_cast<size_t>(view_ - system_->mainChannels.data()); \
    [[maybe_unused]] AudioKitChannelSlot* slot = &view_->slot

// The comma expression queues the setting and then yields kAudioKitOk, so a setter can return it
// directly. It relies on system_ and index_ from CHANNEL_OPERATION, and the slot must hold the new
// value already.
#define CHANNEL_SENT(field) (system_->SendSetting(index_, field), kAudioKitOk)

// The handle stops resolving as soon as this returns, even if the mixer has yet to read the
// command.
int AudioKitChannel::Stop()
{
    CHANNEL_OPERATION("ChannelStop");
    AudioKitChannelCommand stop;
    stop.kind = kAudioKitCommandStop;
    stop.index = static_cast<uint32_t>(index_);
    stop.generation = slot->generation;
    // Comes after the generation was copied into the command: MainEnd advances it, and the mixer
    // would ignore a stop with the new number.
    system_->MainEnd(index_);
    std::unique_lock<std::mutex> held(system_->commandLock, std::adopt_lock);
    system_->Send(stop, held);
    held.release();
    return kAudioKitOk;
}

int AudioKitChannel::SetPaused(bool paused)
{
    CHANNEL_OPERATION("ChannelSetPaused");
    slot->paused = paused;
    return CHANNEL_SENT(kAudioKitFieldPaused);
}

int AudioKitChannel::GetPaused(bool* paused)
{
    CHANNEL_OPERATION("ChannelGetPaused");
    if (!paused)
        return kAudioKitErrInvalidParam;
    *paused = slot->paused;
    return kAudioKitOk;
}

// A handle that resolves counts as playing, paused channels included. Once the sound has ended the
// answer is kAudioKitErrInvalidHandle and playing is left unwritten, so callers must look at the
// result as well.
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
    // Written as a negated comparison so that NaN is refused along with negative values. Values
    // above 1 are accepted and stored as 1.
    if (!(volume >= 0))
        return kAudioKitErrInvalidParam;
    slot->volume = std::min(volume, 1.0f);
    return CHANNEL_SENT(kAudioKitFieldVolume);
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
    // NaN has to be refused here, since clamp would let it through.
    if (!std::isfinite(frequency))
        return kAudioKitErrInvalidParam;
    // Playing backwards is not offered: negative and zero rates hold the channel still.
    slot->frequency = std::clamp(frequency, 0.0f, kAudioKitMaxFrequency);
    return CHANNEL_SENT(kAudioKitFieldFrequency);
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
    // NaN fails both comparisons and is refused too.
    if (!(pan >= -1 && pan <= 1))
        return kAudioKitErrInvalidParam;
    slot->pan = pan;
    return CHANNEL_SENT(kAudioKitFieldPan);
}

int AudioKitChannel::SetMute(bool mute)
{
    CHANNEL_OPERATION("ChannelSetMute");
    slot->mute = mute;
    return CHANNEL_SENT(kAudioKitFieldMute);
}

int AudioKitChannel::SetPriority(int priority)
{
    CHANNEL_OPERATION("ChannelSetPriority");
    // Both ends are allowed. A higher number makes the channel an earlier choice when MainAllocate
    // has to take a busy slot.
    if (priority < 0 || priority > 256)
        return kAudioKitErrInvalidParam;
    slot->priority = priority;
    return CHANNEL_SENT(kAudioKitFieldPriority);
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
    // The clock comes in two 32-bit halves: high 1 and low 5 give 4294967301. The cast before the
    // shift matters, since shifting a 32-bit value by 32 is undefined.
    uint64_t clock = (uint64_t(high) << 32) | low;
    if (delayType == kAudioKitDelayStart)
        slot->startClock = clock;
    else if (delayType == kAudioKitDelayEnd)
        slot->endClock = clock;
    else
        return kAudioKitErrInvalidParam;
    return CHANNEL_SENT(kAudioKitFieldDelay);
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
    // Either half may be left out by passing null.
    if (high)
        *high = static_cast<unsigned int>(clock >> 32);
    if (low)
        *low = static_cast<unsigned int>(clock & 0xFFFFFFFFu);
    return kAudioKitOk;
}

// Checks the target against the sound, notes it in the main view and queues it for the mixer. A
// channel that plays a DSP unit has no sound and answers kAudioKitErrBadCommand.
int AudioKitChannel::SetPosition(unsigned int position, uint32_t unit)
{
    CHANNEL_OPERATION("ChannelSetPosition");
    if (!slot->sound)
        return kAudioKitErrBadCommand;
    uint64_t frames = position;
    // 1500 ms at 44100 Hz is frame 66150. The product is formed in 64 bits: 100000 ms at that rate
    // passes through 4410000000, more than 32 bits hold.
    if (unit == kAudioKitTimeMilliseconds)
        frames = uint64_t(position) * uint64_t(slot->sound->format.frequency) / 1000;
    else if (unit != kAudioKitTimePCM)
        return kAudioKitErrInvalidParam;
    const AudioKitSoundFormat& format = slot->sound->format;
    // A target equal to the length is accepted; a sound of unknown length takes any target.
    if (format.lengthKnown && frames > format.lengthFrames)
        return kAudioKitErrInvalidPosition;
    AudioKitChannelCommand command;
    command.kind = kAudioKitCommandSetPosition;
    command.index = static_cast<uint32_t>(index_);
    command.generation = slot->generation;
    command.payload.clocks[0] = frames;
    view_->soundPosition = static_cast<double>(frames);
    std::unique_lock<std::mutex> held(system_->commandLock, std::adopt_lock);
    system_->Send(command, held);
    held.release();
    // Until the mixer has applied this command, GetPosition answers with soundPosition and not
    // with the place played before the jump.
    view_->positionCommand = command.sequence;
    return kAudioKitOk;
}

int AudioKitChannel::GetPosition(unsigned int* position, uint32_t unit)
{
    CHANNEL_OPERATION("ChannelGetPosition");
    if (!position || !slot->sound)
        return kAudioKitErrInvalidParam;
    // The mixer's latest block, unless a play or a position set since is
    // still on its way to it.
    double at = view_->soundPosition;
    const AudioKitPublishedChannel& published = system_->published[index_];
    for (;;)
    {
        const uint32_t before = published.sequence.load(std::memory_order_acquire);
        const uint32_t generation = published.generation.load(std::memory_order_relaxed);
        const uint64_t applied = published.appliedCommand.load(std::memory_order_relaxed);
        const double mixed = published.position.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An odd number or a changed one means the values may come from two different blocks, so
        // they are dropped and read again. The acquire fence above keeps the second look at
        // sequence from moving ahead of the value loads.
        if ((before & 1) || published.sequence.load(std::memory_order_relaxed) != before)
            continue;  // the mixer is writing it this moment
        // Both tests are needed: the generation rules out an earlier play in this slot, and the
        // command number rules out a block mixed before the last jump. With positionCommand 40 and
        // applied 39, the noted position is still the answer.
        if (generation == slot->generation && applied >= view_->positionCommand)
            at = mixed;
        break;
    }
    uint64_t frames = static_cast<uint64_t>(at);
    // Both conversions round down, so milliseconds may not survive a round trip: 1 ms at 22050 Hz
    // becomes frame 22, which reads back as 0 ms.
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
    // Out of range values are pulled to the nearest limit, not refused.
    slot->reverbRoom = std::clamp(properties->room, -10000, 1000);
    return CHANNEL_SENT(kAudioKitFieldReverb);
}

int AudioKitChannel::SetChannelGroup(AudioKitChannelGroup* group)
{
    CHANNEL_OPERATION("ChannelSetChannelGroup");
    // Null puts the channel back into the master group, the one a play starts in, so a slot is not
    // left without a group by this call.
    slot->group = group ? Impl(group) : system_->master;
    return CHANNEL_SENT(kAudioKitFieldGroup);
}

int AudioKitChannel::Set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity)
{
    CHANNEL_OPERATION("ChannelSet3DAttributes");
    // Both vectors are checked before either is stored, so a refused call changes nothing. A null
    // one keeps its present value, which is then sent again with the other.
    if (!VectorIsFinite(position) || !VectorIsFinite(velocity))
        return kAudioKitErrInvalidParam;
    if (position)
        slot->position3D = *position;
    if (velocity)
        slot->velocity = *velocity;
    return CHANNEL_SENT(kAudioKitField3DAttributes);
}

int AudioKitChannel::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CHANNEL_OPERATION("ChannelSet3DMinMaxDistance");
    // The two distances may be equal. The negated form refuses NaN in either one.
    if (!(minDistance >= 0) || !(maxDistance >= minDistance))
        return kAudioKitErrInvalidParam;
    slot->minDistance = minDistance;
    slot->maxDistance = maxDistance;
    return CHANNEL_SENT(kAudioKitFieldDistances);
}

int AudioKitChannel::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_OPERATION("ChannelSet3DConeSettings");
    // The angles have to be ordered, 0 <= inside <= outside <= 360, and are stored only when all
    // three values pass.
    if (!(insideAngle >= 0 && insideAngle <= 360) || !(outsideAngle >= insideAngle && outsideAngle <= 360) ||
        !(outsideVolume >= 0 && outsideVolume <= 1))
        return kAudioKitErrInvalidParam;
    slot->coneInside = insideAngle;
    slot->coneOutside = outsideAngle;
    slot->coneOutsideVolume = outsideVolume;
    return CHANNEL_SENT(kAudioKitFieldCone);
}

int AudioKitChannel::Set3DConeOrientation(const AudioKitVector* orientation)
{
    CHANNEL_OPERATION("ChannelSet3DConeOrientation");
    // Null needs its own test, since VectorIsFinite lets it pass.
    if (!orientation || !VectorIsFinite(orientation))
        return kAudioKitErrInvalidParam;
    slot->coneOrientation = *orientation;
    return CHANNEL_SENT(kAudioKitFieldConeOrientation);
}

int AudioKitChannel::Set3DSpread(float degrees)
{
    CHANNEL_OPERATION("ChannelSet3DSpread");
    if (!(degrees >= 0 && degrees <= 360))
        return kAudioKitErrInvalidParam;
    slot->spread = degrees;
    return CHANNEL_SENT(kAudioKitFieldSpread);
}

int AudioKitChannel::Set3DPanLevel(float level)
{
    CHANNEL_OPERATION("ChannelSet3DPanLevel");
    if (!(level >= 0 && level <= 1))
        return kAudioKitErrInvalidParam;
    slot->panLevel = level;
    return CHANNEL_SENT(kAudioKitFieldPanLevel);
}

int AudioKitChannel::Set3DDopplerLevel(float level)
{
    CHANNEL_OPERATION("ChannelSet3DDopplerLevel");
    if (!(level >= 0 && level <= 5))
        return kAudioKitErrInvalidParam;
    slot->dopplerLevel = level;
    return CHANNEL_SENT(kAudioKitFieldDopplerLevel);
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
    // The new flags are merged with the present ones, and the merged value is what gets sent. If
    // that changes the loop bit, ApplyCommand passes it on to the stream.
    slot->mode = AudioKitMergeMode(slot->mode, mode);
    return CHANNEL_SENT(kAudioKitFieldMode);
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
    return CHANNEL_SENT(kAudioKitFieldUserData);
}

// Like the other plain getters, this reads the main view, so a value just set comes back at once,
// whether or not the mixer has applied it.
int AudioKitChannel::GetUserData(void** userData)
{
    CHANNEL_OPERATION("ChannelGetUserData");
    if (!userData)
        return kAudioKitErrInvalidParam;
    *userData = slot->userData;
    return kAudioKitOk;
}
