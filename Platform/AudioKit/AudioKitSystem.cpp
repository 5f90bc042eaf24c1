/*
 * Implements the calls of the system object and of its channel groups, DSP units and reverbs, with
 * failure injection and state readers for tests. Two locks divide the state: the recursive lock
 * covers the tree of groups and units and the values the mixer works from, while commandLock
 * covers the main thread's view and the command queue; where both are held, the recursive one is
 * taken first. A setter checks its input, writes the view and hands the change to SendObject,
 * which queues it or, with no queue there, applies it at once through ApplyObjectCommand. Output,
 * buffer size and speaker mode can be set only before Init, which sizes the mixer's buffers from
 * them. Shutdown undoes Init and stops the output before it frees what the mixer uses.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioKitInspection.h"

namespace
{
// Guards g_Injected. g_AnyInjected is also written under it but is read without it.
std::mutex g_InjectedLock;
std::map<std::string, int> g_Injected;
// Lets AudioKitInjectedFailure answer without a lock or a map lookup while nothing is injected.
std::atomic<bool> g_AnyInjected{false};

// Infinite values are refused as NaN is: the mixer's distance and doppler sums
// turn them into NaN, which a channel's position would keep for good.
bool PlaceIsFinite(const AudioKitVector* v)
{
    // Null passes: the callers take a null vector to mean that the earlier value stays.
    return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
}

// Gives the code injected for an operation, or 0 for none. After AudioKitInjectFailure("Init", 5)
// the name "Init" gives 5 and "Close" still gives 0. An injected code of 0 therefore reads the
// same as no injection.
int AudioKitInjectedFailure(const char* operation)
{
    // Relaxed order is enough, since the flag decides merely whether to look and the map is read
    // under its lock. A call running at the same moment as AudioKitInjectFailure may still miss
    // the new entry.
    if (!g_AnyInjected.load(std::memory_order_relaxed))
        return 0;
    std::lock_guard<std::mutex> guard(g_InjectedLock);
    auto it = g_Injected.find(operation);
    return it == g_Injected.end() ? 0 : it->second;
}

void AudioKitInjectFailure(const char* operation, int code)
{
    std::lock_guard<std::mutex> guard(g_InjectedLock);
    // A second code for the same operation replaces the first. The flag follows the entry within
    // one hold of the lock, so a reader that saw the flag waits for the lock and then finds the
    // entry.
    g_Injected[operation] = code;
    g_AnyInjected = true;
}

void AudioKitClearInjectedFailures()
{
    std::lock_guard<std::mutex> guard(g_InjectedLock);
    g_Injected.clear();
    g_AnyInjected = false;
}

// The level is ignored: every value gets the same answer.
int AudioKitDebugLevel(int)
{
    return kAudioKitErrUnsupported;
}

// Writes *system only on success, so after a failure the caller's pointer holds what it held
// before. The object is ended with AudioKitSystem::Release, which deletes it under the same memory
// category it was made with.
int AudioKitSystemCreate(AudioKitSystem** system)
{
    if (!system)
        return kAudioKitErrInvalidParam;
    AUDIOKIT_INJECTED("SystemCreate");
    AudioKitSystemImpl* created = AudioKitNew<AudioKitSystemImpl>(kAudioKitMemoryPersistent);
    if (!created)
        return kAudioKitErrMemory;
    AudioKitNoteSystemCreated();
    *system = created;
    return kAudioKitOk;
}

// Stops the system, destroys what is still listed in it and deletes it; the pointer is dead
// afterwards whatever the result. The code returned is that of Shutdown.
int AudioKitSystem::Release()
{
    AudioKitSystemImpl* self = Impl(this);
    // Freed either way; a WAV file that lost part of the mix is still said.
    const int closed = self->Shutdown();
    {
        // The guard's block ends before the system is deleted, because the mutex is a member of
        // the system and must be unlocked while it still exists.
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        // Each loop takes the last entry until its list is empty, so it relies on the destroy call
        // removing that entry from the list. AudioKitDestroyDSP and AudioKitDestroyGroup do so
        // themselves; the reverb loop pops its own.
        while (!self->sounds.empty())
            AudioKitDestroySound(self->sounds.back());
        while (!self->dsps.empty())
            AudioKitDestroyDSP(self->dsps.back());
        while (!self->reverbs.empty())
        {
            AudioKitDelete(self->reverbs.back(), kAudioKitMemoryNormal);
            self->reverbs.pop_back();
        }
        // Shutdown sets master to null when it tears the system down, so these groups have no
        // heir: the children of a destroyed group get a null parent rather than a new one.
        while (!self->groups.empty())
            AudioKitDestroyGroup(self->groups.back());
    }
    AudioKitDelete(self, kAudioKitMemoryPersistent);
    AudioKitNoteSystemReleased();
    return closed;
}

// Undoes Init but keeps the system object. Shutdown does not empty the lists of sounds, groups,
// units and reverbs; that is left to their own release or to the system's.
int AudioKitSystem::Close()
{
    AUDIOKIT_INJECTED("Close");
    return Impl(this)->Shutdown();
}

// Stops the output, applies what is still queued, ends the channels and frees what Init made. It
// can be called again: once initialized is false it returns right after StopOutput, as when
// Release follows Close. Init also calls it when the output fails to start.
int AudioKitSystemImpl::Shutdown()
{
    // The output thread takes the lock to mix: stop it first.
    const int stopped = StopOutput();
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!initialized)
        return stopped;
    {
        // The queue is drained before it is freed, so no change already accepted is lost. The
        // flag, the view and the queue change within one hold of commandLock, so a setter waiting
        // for that lock finds them consistent.
        std::lock_guard<std::mutex> commandGuard(commandLock);
        DrainCommands();
        initialized = false;
        mainChannels.clear();
        mainChannels.shrink_to_fit();
        commands.Free();
    }
    for (AudioKitChannelSlot& slot : channels)
        if (slot.active)
            EndChannel(slot);
    // published points into publishedStore, so it is cleared before the storage goes.
    published = nullptr;
    publishedStore.clear();
    publishedStore.shrink_to_fit();
    // clear alone would keep the capacity; shrink_to_fit asks for the memory to be given back.
    channels.clear();
    channels.shrink_to_fit();
    // master must still be set during this call. AudioKitDestroyGroup compares the group with it
    // to choose a null heir and to free it at once; with the pointer already null, a block in
    // progress could put the master on the list of released groups. commandLock must be free here,
    // because the call takes it.
    AudioKitDestroyGroup(master);
    master = nullptr;
    AudioKitDelete(zoneReverb, kAudioKitMemoryDSPBuffer);
    zoneReverb = nullptr;
    return stopped;
}

int AudioKitSystem::SetOutput(int output)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetOutput");
    // Only before Init, when no mixer runs: afterwards answered without the lock.
    if (self->initialized)
        return kAudioKitErrInitialized;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Tested again under the lock: Init sets the flag while holding it and may have finished
    // between the first test and this one.
    if (self->initialized)
        return kAudioKitErrInitialized;
    switch (output)
    {
    case kAudioKitOutputAutoDetect:
    case kAudioKitOutputNoSound:
    case kAudioKitOutputCapture:
    case kAudioKitOutputWavFile:
    case kAudioKitOutputDevice:
        // Kept apart from output: GetOutput answers with this request before Init and with output
        // afterwards.
        self->requestedOutput = output;
        return kAudioKitOk;
    default:
        return kAudioKitErrInvalidParam;
    }
}

int AudioKitSystem::GetOutput(int* output)
{
    AudioKitSystemImpl* self = Impl(this);
    if (!output)
        return kAudioKitErrInvalidParam;
    // Set before Init and fixed while initialised: read then without the lock.
    if (self->initialized)
    {
        *output = self->output;
        return kAudioKitOk;
    }
    // The flag is read once more under the lock, so an Init that finished while this call waited
    // is answered with output and not with the request.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *output = self->initialized ? self->output : self->requestedOutput;
    return kAudioKitOk;
}

int AudioKitSystem::SetOutputFile(const char* path)
{
    AudioKitSystemImpl* self = Impl(this);
    // The length must leave room for the terminating zero that strcpy writes: a buffer of 8 bytes
    // would take at most 7 characters. A path that does not fit is refused, not cut.
    if (!path || std::strlen(path) >= sizeof(self->outputFile))
        return kAudioKitErrInvalidParam;
    if (self->initialized)
        return kAudioKitErrInitialized;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kAudioKitErrInitialized;
    std::strcpy(self->outputFile, path);
    return kAudioKitOk;
}

// Answers from constants, so the result is the same before and after Init and needs no lock. Each
// pointer may be null when the caller does not want that value.
int AudioKitSystem::GetSoftwareFormat(int* sampleRate, int* outputChannels, int* maxInputChannels)
{
    AUDIOKIT_INJECTED("GetSoftwareFormat");
    if (sampleRate)
        *sampleRate = kAudioKitSampleRate;
    if (outputChannels)
        *outputChannels = kAudioKitOutputChannels;
    if (maxInputChannels)
        *maxInputChannels = kAudioKitMaxInputChannels;
    return kAudioKitOk;
}

int AudioKitSystem::SetDSPBufferSize(unsigned int length, int count)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetDSPBufferSize");
    // Only before Init, when no mixer runs: afterwards answered without the lock.
    if (self->initialized)
        return kAudioKitErrInitialized;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kAudioKitErrInitialized;
    // Both ranges include their ends: a length of 64 or 16384 passes and 63 fails. Nothing is
    // stored unless both values pass. SizeForInit multiplies the length into its buffer sizes, so
    // it must not change while a mixer uses them.
    if (length < 64 || length > 16384 || count < 2 || count > 16)
        return kAudioKitErrInvalidParam;
    self->dspBufferLength = length;
    self->dspBufferCount = count;
    return kAudioKitOk;
}

int AudioKitSystem::GetDSPBufferSize(unsigned int* length, int* count)
{
    AudioKitSystemImpl* self = Impl(this);
    // defer_lock makes the guard without taking the mutex. If the branch below does not lock it,
    // its destructor has nothing to unlock.
    std::unique_lock<std::recursive_mutex> guard(self->lock, std::defer_lock);
    if (!self->initialized)
        guard.lock();  // fixed while initialised: read then without the lock
    if (length)
        *length = self->dspBufferLength;
    if (count)
        *count = self->dspBufferCount;
    return kAudioKitOk;
}

int AudioKitSystem::SetSpeakerMode(int speakerMode)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetSpeakerMode");
    // Only before Init, when no mixer runs: afterwards answered without the lock.
    if (self->initialized)
        return kAudioKitErrInitialized;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kAudioKitErrInitialized;
    // Every layout is mixed down to the stereo mix; the mode is kept for callers.
    if (speakerMode < 0 || speakerMode > 8)
        return kAudioKitErrInvalidParam;
    self->speakerMode = speakerMode;
    return kAudioKitOk;
}

int AudioKitSystem::GetSpeakerMode(int* speakerMode)
{
    AudioKitSystemImpl* self = Impl(this);
    if (!speakerMode)
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::recursive_mutex> guard(self->lock, std::defer_lock);
    if (!self->initialized)
        guard.lock();  // fixed while initialised: read then without the lock
    *speakerMode = self->speakerMode;
    return kAudioKitOk;
}

int AudioKitSystem::SetCallback(AudioKitSystemCallback callback)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetCallback");
    std::lock_guard<std::mutex> held(self->commandLock);  // the mixer never reads it
    // Null is accepted and means no callback: AudioKitRaiseDeviceListChanged then answers
    // kAudioKitOk and AudioKitReportStreamTrouble skips the call.
    self->systemCallback = callback;
    return kAudioKitOk;
}

// Sizes everything under the lock, marks the system initialised, then starts the output with the
// lock released. A refused sizing is undone by UndoInitSizing and a refused output by Shutdown, so
// the system is left uninitialised in both cases.
int AudioKitSystem::Init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("Init");
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (self->initialized)
            return kAudioKitErrInitialized;
        // AudioKitDetachDSP gets a slot's index from the low 12 bits of a channel handle, less
        // one. Those bits can number 4095 slots, and 4000 stays within that.
        if (maxChannels <= 0 || maxChannels > 4000)
            return kAudioKitErrInvalidParam;
        self->maxChannels = maxChannels;
        // The profiler flag is only recorded: no profiler socket is ever opened.
        self->initFlags = flags;
        self->extraDriverData = extraDriverData;
        // Reads dspBufferLength, so the buffer size has to be settled by now. On false, part of
        // the storage may exist already, which is why the undo follows.
        if (!self->SizeForInit(size_t(maxChannels)))
        {
            self->UndoInitSizing();
            return kAudioKitErrMemory;
        }
        std::strcpy(self->master->name, "master");
        // The clock starts from 0 at each Init, so clock values from before a Close do not carry
        // over.
        self->dspClock = 0;
        // Set before the output starts: without it, the Shutdown after a failed StartOutput would
        // return early and free nothing.
        self->initialized = true;
    }
    // Called without the lock, which an output thread takes in order to mix. If it fails, its own
    // code is returned and that of the Shutdown is dropped.
    int result = self->StartOutput();
    if (result != kAudioKitOk)
        self->Shutdown();
    return result;
}

// Makes every buffer and object the mixer needs for channelCount channels. The vectors report a
// refused allocation by throwing bad_alloc, which is caught below; the other steps report it by
// null or false. All of them end as false, with nothing taken back here. The caller holds the
// recursive lock.
bool AudioKitSystemImpl::SizeForInit(size_t channelCount)
{
    try
    {
        channels.assign(channelCount, AudioKitChannelSlot{});
        renderJobs.assign(channelCount, AudioKitRenderJob{});
        {
            // The main thread's view, what the mixer publishes, and the queue
            // between them: sized here, once.
            std::lock_guard<std::mutex> commandGuard(commandLock);
            mainChannels.assign(channelCount, AudioKitMainChannel{});
            // Built at its full size and moved in whole, unlike the assign calls around it: its
            // elements hold an atomic, which cannot be copied from a model element.
            publishedStore = AudioKitVectorOf<AudioKitPublishedChannel>(channelCount);
            published = publishedStore.data();
            // Returning from here also releases commandLock, which UndoInitSizing then takes
            // again.
            if (!commands.Start())
                return false;
            // The numbering of commands restarts with the new queue; the last applied number must
            // restart with it, or it would refer to commands of the queue before.
            commandSequence = 0;
            lastAppliedCommand = 0;
        }
        master = AudioKitNew<AudioKitChannelGroupImpl>(kAudioKitMemoryNormal);
        zoneReverb = AudioKitNew<AudioKitReverbCore>(kAudioKitMemoryDSPBuffer);
        if (!master || !zoneReverb)
            return false;
        master->system = this;
        // The mixer's block buffers are sized here, once; and the master
        // group's children have room for every group, which a released
        // group's children move to.
        if (!SizeBlockBuffers(master) || !AudioKitTryReserveRoom(master->children, groups.size()))
            return false;
        // Two floats a frame, left and right: a block of 1024 frames needs 2048.
        reverbSend.assign(size_t(dspBufferLength) * 2, 0.0f);
        // Four stereo blocks, and at least one output frame at the fastest
        // rate (16 times the rate, doppler 10) of the widest sound.
        sourceScratch.assign(std::max<size_t>(size_t(dspBufferLength) * 2 * 4,
                                              size_t(16 * 10 + 8) * kAudioKitMaxInputChannels),
                             0.0f);
        // Units can be created before Init, when their scratch was sized for the block length of
        // that moment. SetDSPBufferSize may have changed the length since, so each is sized again.
        for (AudioKitDSPImpl* unit : dsps)
            if (!SizeScratch(unit->scratch, size_t(dspBufferLength) * 2))
                return false;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Copes with a sizing that stopped at any step, so it clears storage that may still be empty. The
// caller holds the recursive lock but not commandLock, which is taken here.
void AudioKitSystemImpl::UndoInitSizing()
{
    // What a refused Init made goes again: the next Init starts as the first.
    {
        std::lock_guard<std::mutex> commandGuard(commandLock);
        mainChannels.clear();
        mainChannels.shrink_to_fit();
        commands.Free();
    }
    published = nullptr;
    publishedStore.clear();
    publishedStore.shrink_to_fit();
    channels.clear();
    channels.shrink_to_fit();
    renderJobs.clear();
    renderJobs.shrink_to_fit();
    // Deleted directly and not through AudioKitDestroyGroup: this master was never in use, so no
    // channel, group or unit refers to it yet.
    AudioKitDelete(master, kAudioKitMemoryNormal);
    master = nullptr;
    AudioKitDelete(zoneReverb, kAudioKitMemoryDSPBuffer);
    zoneReverb = nullptr;
}

int AudioKitSystem::SetStreamBufferSize(unsigned int size, uint32_t unit)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("SetStreamBufferSize");
    if (size == 0)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->commandLock);  // the mixer never reads it
    // Size and unit change within one hold of the lock, since the number means nothing without its
    // unit. AudioKitGetSystemState reads the pair under the same lock.
    self->streamBufferSize = size;
    self->streamBufferUnit = unit;
    return kAudioKitOk;
}

int AudioKitSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("Set3DSettings");
    // The comparisons are negated so that NaN is refused: NaN >= 0 is false, and its negation
    // true. Infinity would pass them, hence the isfinite tests. A scale of 0 is accepted, a
    // distance factor of 0 is not.
    if (!(dopplerScale >= 0) || !(distanceFactor > 0) || !(rolloffScale >= 0) || !std::isfinite(dopplerScale) ||
        !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->commandLock);
    AudioKitChannelPayload payload{};
    // One payload carries all three, so the mixer takes them together. Their order must match the
    // one ApplyObjectCommand reads: doppler, distance, rolloff.
    payload.values[0] = self->main3DSettings[0] = dopplerScale;
    payload.values[1] = self->main3DSettings[1] = distanceFactor;
    payload.values[2] = self->main3DSettings[2] = rolloffScale;
    self->SendObject(self, kAudioKitField3DSettings, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitSystem::Set3DRolloffCallback(AudioKitRolloffCallback callback)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("Set3DRolloffCallback");
    std::unique_lock<std::mutex> held(self->commandLock);
    AudioKitChannelPayload payload{};
    // Null travels the same way and leaves the mixer without a rolloff callback.
    payload.rolloff = callback;
    self->SendObject(self, kAudioKitFieldRolloffCallback, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitSystem::Set3DListenerAttributes(int listener, const AudioKitVector* position, const AudioKitVector* velocity,
                                            const AudioKitVector* forward, const AudioKitVector* up)
{
    AudioKitSystemImpl* self = Impl(this);
    // There is one listener, numbered 0.
    if (listener != 0)
        return kAudioKitErrInvalidParam;
    if (!PlaceIsFinite(position) || !PlaceIsFinite(velocity) || !PlaceIsFinite(forward) || !PlaceIsFinite(up))
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->commandLock);
    // The order is that of mainListener, and the two parts sent below depend on it: entries 0 and
    // 1 are position and velocity, 2 and 3 forward and up. A null entry keeps its earlier value
    // but is sent all the same. With only a position given, part 0 carries it beside the old
    // velocity, and part 1 repeats the old orientation.
    const AudioKitVector* given[4] = {position, velocity, forward, up};
    for (int i = 0; i < 4; ++i)
        if (given[i])
            self->mainListener[i] = *given[i];
    // Two parts, the second making all four hold at once.
    for (int part = 0; part < 2; ++part)
    {
        AudioKitChannelPayload payload{};
        // Copies two neighbouring vectors, six floats, starting at entry 0 for the first part and
        // entry 2 for the second. The receiver finds the second vector at values + 3.
        std::memcpy(payload.values, &self->mainListener[2 * part], sizeof(AudioKitVector) * 2);
        self->SendObject(self, part == 0 ? kAudioKitFieldListenerPlace : kAudioKitFieldListenerOrientation, payload, 0,
                         held);
    }
    return kAudioKitOk;
}

int AudioKitSystem::GetDSPClock(unsigned int* high, unsigned int* low)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("GetDSPClock");
    // Loaded once, so both halves belong to the same clock value even if the mixer moves on
    // meanwhile. A clock of 0x100000005 gives high 1 and low 5.
    uint64_t clock = self->dspClock.load();
    if (high)
        *high = static_cast<unsigned int>(clock >> 32);
    if (low)
        *low = static_cast<unsigned int>(clock & 0xFFFFFFFFu);
    return kAudioKitOk;
}

int AudioKitSystem::GetChannelsPlaying(int* count)
{
    AudioKitSystemImpl* self = Impl(this);
    if (!count)
        return kAudioKitErrInvalidParam;
    // From the main thread's view and the plays the mixer ended: no wait on it.
    std::lock_guard<std::mutex> guard(self->commandLock);
    int n = 0;
    // The view is empty while the system is not initialised: the count is then 0 and published is
    // not read.
    for (size_t i = 0; i < self->mainChannels.size(); ++i)
    {
        const AudioKitChannelSlot& slot = self->mainChannels[i].slot;
        // A slot counts until the mixer publishes the end of its current generation. With the slot
        // at generation 7, a published 6 belongs to an earlier play and the slot counts; a
        // published 7 means that this play has ended. The condition adds 0 or 1.
        n += slot.active && !slot.paused &&
             self->published[i].endedGeneration.load(std::memory_order_acquire) != slot.generation;
    }
    *count = n;
    return kAudioKitOk;
}

// Needs an initialised system, because the master group that becomes the parent is made by Init.
int AudioKitSystem::CreateChannelGroup(const char* name, AudioKitChannelGroup** group)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("CreateChannelGroup");
    if (!group)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    AudioKitChannelGroupImpl* created = AudioKitNew<AudioKitChannelGroupImpl>(kAudioKitMemoryNormal);
    if (!created)
        return kAudioKitErrMemory;
    created->system = self;
    // Its block buffer, and room in every list it can join for good or on its
    // release, so that neither a later push_back nor its release allocates.
    const size_t count = self->groups.size() + 1;
    // All room is found before anything is linked, so a refusal has just the new group to delete.
    // With 3 groups listed, count is 4. If 1 released group still waits for the mixer,
    // releasedGroups gets room for 5, enough even if all 4 are released within one block.
    if (!self->SizeBlockBuffers(created) || !AudioKitTryReserveRoom(self->groups, count) ||
        !AudioKitTryReserveRoom(self->master->children, count) ||
        !AudioKitTryReserveRoom(self->releasedGroups, self->releasedGroups.size() + count))
    {
        AudioKitDelete(created, kAudioKitMemoryNormal);
        return kAudioKitErrMemory;
    }
    // A longer name is cut: the last byte of the field is left out of the copy for the terminating
    // zero. A null name leaves the field as the group was made with it.
    if (name)
        std::strncpy(created->name, name, sizeof(created->name) - 1);
    // A new group plays into the master group until it is added elsewhere.
    created->parent = self->master;
    self->master->children.push_back(created);
    self->groups.push_back(created);
    *group = created;
    return kAudioKitOk;
}

// The group belongs to the system: the caller gets a pointer to use, and
// AudioKitChannelGroup::Release refuses it. It lasts until Shutdown destroys it.
int AudioKitSystem::GetMasterChannelGroup(AudioKitChannelGroup** group)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("GetMasterChannelGroup");
    if (!group)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kAudioKitErrUninitialized;
    *group = self->master;
    return kAudioKitOk;
}

int AudioKitSystem::CreateDSPByType(int type, AudioKitDSP** dsp)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("CreateDSPByType");
    if (!dsp)
        return kAudioKitErrInvalidParam;
    if (!AudioKitIsEffectType(type))
        return kAudioKitErrUnsupported;
    // Made before the lock is taken, so that building the effect does not hold up a mixer waiting
    // for the lock.
    AudioKitEffect* effect = AudioKitCreateEffect(type);
    if (!effect)
        return kAudioKitErrMemory;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    AudioKitDSPImpl* created = AudioKitNew<AudioKitDSPImpl>(kAudioKitMemoryNormal);
    // The effect is not yet tied to the unit at this point, so a failure has to take back the two
    // separately.
    if (!created || !AudioKitTryReserveRoom(self->dsps, self->dsps.size() + 1))
    {
        AudioKitDelete(created, kAudioKitMemoryNormal);
        AudioKitDestroyEffect(effect);
        return kAudioKitErrMemory;
    }
    created->system = self;
    created->type = type;
    created->effect = effect;
    // Copies the effect's starting values into the main thread's view. AudioKitDSP::GetParameter
    // reads that view and not the effect, so it must be right before the first SetParameter.
    for (int i = 0; i < effect->ParameterCount(); ++i)
        effect->GetParameter(i, &created->mainParameters[i]);
    self->dsps.push_back(created);
    *dsp = created;
    return kAudioKitOk;
}

int AudioKitSystem::CreateDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("CreateDSP");
    if (!description || !dsp)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    AudioKitDSPImpl* created = AudioKitNew<AudioKitDSPImpl>(kAudioKitMemoryNormal);
    if (!created)
        return kAudioKitErrMemory;
    created->system = self;
    // The description is copied, so the caller's struct may go after this call. No effect is set
    // for such a unit, and SetParameter and GetParameter refuse a unit without one.
    created->description = *description;
    created->userData = description->userData;
    // Its read's input, sized for a block here (and again at Init).
    if (!self->SizeScratch(created->scratch, size_t(self->dspBufferLength) * 2) ||
        !AudioKitTryReserveRoom(self->dsps, self->dsps.size() + 1))
    {
        AudioKitDelete(created, kAudioKitMemoryNormal);
        return kAudioKitErrMemory;
    }
    self->dsps.push_back(created);
    *dsp = created;
    return kAudioKitOk;
}

int AudioKitSystem::CreateReverb(AudioKitReverb** reverb)
{
    AudioKitSystemImpl* self = Impl(this);
    AUDIOKIT_INJECTED("CreateReverb");
    if (!reverb)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    AudioKitReverbImpl* created = AudioKitNew<AudioKitReverbImpl>(kAudioKitMemoryNormal);
    if (!created || !AudioKitTryReserveRoom(self->reverbs, self->reverbs.size() + 1))
    {
        AudioKitDelete(created, kAudioKitMemoryNormal);
        return kAudioKitErrMemory;
    }
    created->system = self;
    created->properties.room = -10000;
    created->properties.environment = -1;
    created->properties.decayTime = 1;
    created->properties.decayHFRatio = 0.5f;
    created->properties.diffusion = 100;
    // All three copies start equal. The getter answers from mainProperties, the mixer works from
    // properties, and pendingProperties collects the parts of a new set until the last one
    // arrives.
    created->mainProperties = created->pendingProperties = created->properties;
    self->reverbs.push_back(created);
    *reverb = created;
    return kAudioKitOk;
}

// Channel groups.

void AudioKitDestroyGroup(AudioKitChannelGroupImpl* group)
{
    // Takes the group out of all that refers to it, then frees it or leaves that to the mixer. The
    // caller holds the recursive lock and must not hold commandLock, which is taken here and
    // cannot be taken twice by one thread.
    if (!group)
        return;
    AudioKitSystemImpl* system = group->system;
    // The master has no heir, so whatever it held ends up with a null group or parent.
    AudioKitChannelGroupImpl* heir = group == system->master ? nullptr : system->master;
    // Channels and child groups of a released group move to the master group.
    std::unique_lock<std::mutex> commandGuard(system->commandLock);
    // Queued commands carry the bare address of the group they are for. They are applied now,
    // while it still exists; applied later, they would write to freed memory.
    system->DrainCommands();
    for (AudioKitMainChannel& view : system->mainChannels)
        if (view.slot.group == group)
            view.slot.group = heir;
    // What follows is covered by the recursive lock, so commandLock need not be kept.
    commandGuard.unlock();
    // The mixer's own slots, moved in the same way as the view above, so that both sides agree on
    // the group.
    for (AudioKitChannelSlot& slot : system->channels)
        if (slot.group == group)
            slot.group = heir;
    for (AudioKitChannelGroupImpl* child : group->children)
    {
        child->parent = heir;
        if (heir)
            heir->children.push_back(child);
    }
    // The units live on without a group and can be added to another.
    for (AudioKitDSPImpl* dsp : group->dsps)
        dsp->group = nullptr;
    if (group->parent)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    auto& all = system->groups;
    all.erase(std::remove(all.begin(), all.end(), group), all.end());
    // A group left to the mixer outlives this call, so it must not keep links to children and
    // units that now belong elsewhere.
    group->children.clear();
    group->dsps.clear();
    if (system->mixingBlock && group != system->master)
    {
        // The mixer is inside the tree with the lock released: it frees the group.
        group->released = true;
        group->parent = nullptr;
        // CreateChannelGroup reserved the room for this entry, so nothing is allocated here.
        system->releasedGroups.push_back(group);
        return;
    }
    AudioKitDelete(group, kAudioKitMemoryNormal);
}

int AudioKitChannelGroup::Release()
{
    AudioKitChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    // Refused because the master is where other groups' channels and children go on release, and
    // the parent a new group starts with.
    if (self == self->system->master)
        return kAudioKitErrBadCommand;
    AudioKitDestroyGroup(self);
    return kAudioKitOk;
}

int AudioKitChannelGroup::SetVolume(float volume)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    AUDIOKIT_INJECTED("ChannelGroupSetVolume");
    // Written as a negation so that NaN is refused along with negative values; this has to happen
    // before std::min, which gives no dependable answer for NaN.
    if (!(volume >= 0))
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->system->commandLock);
    AudioKitChannelPayload payload{};
    // A volume above 1 is cut and not refused: 1.5 is stored and sent as 1, and GetVolume then
    // answers 1.
    payload.values[0] = self->mainVolume = std::min(volume, 1.0f);
    self->system->SendObject(self, kAudioKitFieldGroupVolume, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitChannelGroup::GetVolume(float* volume)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    if (!volume)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *volume = self->mainVolume;
    return kAudioKitOk;
}

int AudioKitChannelGroup::SetMute(bool mute)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    std::unique_lock<std::mutex> held(self->system->commandLock);
    AudioKitChannelPayload payload{};
    // Kept apart from the volume, so unmuting brings back the volume set before or during the
    // mute.
    payload.flag = self->mainMute = mute;
    self->system->SendObject(self, kAudioKitFieldGroupMute, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitChannelGroup::AddGroup(AudioKitChannelGroup* child)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    AUDIOKIT_INJECTED("AddGroup");
    if (!child || child == this)
        return kAudioKitErrInvalidParam;
    AudioKitChannelGroupImpl* node = Impl(child);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    if (node == self->system->master)
        return kAudioKitErrInvalidParam;
    // No cycles: the new parent must not sit below the child.
    for (AudioKitChannelGroupImpl* up = self; up; up = up->parent)
        if (up == node)
            return kAudioKitErrDSPConnection;
    // Room is made before the child leaves its old parent, so a refusal leaves the tree as it was.
    if (!AudioKitTryReserveRoom(self->children, self->children.size() + 1))
        return kAudioKitErrMemory;
    // Unlinking first also covers a child already in this group: it is removed and added again at
    // the end, not listed twice.
    if (node->parent)
    {
        auto& siblings = node->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    node->parent = self;
    self->children.push_back(node);
    return kAudioKitOk;
}

int AudioKitChannelGroup::AddDSP(AudioKitDSP* dsp)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    AUDIOKIT_INJECTED("AddDSP");
    if (!dsp)
        return kAudioKitErrInvalidParam;
    AudioKitDSPImpl* unit = Impl(dsp);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    // Reserved before the unit is detached: when memory is refused, it stays where it was and a
    // channel playing it goes on.
    if (!AudioKitTryReserveRoom(self->dsps, self->dsps.size() + 1))
        return kAudioKitErrMemory;
    // Takes the unit out of its former group and ends its play on a channel, so it does not stand
    // in two chains at once. It then goes to the end of this group's list.
    AudioKitDetachDSP(unit);
    unit->group = self;
    self->dsps.push_back(unit);
    return kAudioKitOk;
}

int AudioKitChannelGroup::GetName(char* name, int length)
{
    AudioKitChannelGroupImpl* self = Impl(this);
    // The length counts the terminating zero, so 1 is the smallest that works and gives an empty
    // string.
    if (!name || length <= 0)
        return kAudioKitErrInvalidParam;
    // Fixed when the group is made: read without a lock.
    std::strncpy(name, self->name, size_t(length) - 1);
    // strncpy writes no terminating zero when the name fills the space, so it is set here. The
    // name "master" with a length of 4 copies three characters and gives "mas".
    name[length - 1] = 0;
    return kAudioKitOk;
}

// DSP units.

void AudioKitDetachDSP(AudioKitDSPImpl* dsp)
{
    // Frees a unit from its group and from the channel that plays it, but keeps the unit itself.
    // The caller holds the recursive lock and must not hold commandLock. A unit that is in neither
    // place passes through unchanged.
    if (dsp->group)
    {
        auto& chain = dsp->group->dsps;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
        dsp->group = nullptr;
    }
    AudioKitSystemImpl* system = dsp->system;
    std::lock_guard<std::mutex> commandGuard(system->commandLock);
    // Without an initialised system there are no slots left to look in, and the handle is merely
    // forgotten.
    if (dsp->playedOn && system->initialized)
    {
        // A play or stop still in the queue has to reach the slots before the handle is looked up,
        // or the lookup would see an older state.
        system->DrainCommands();
        if (AudioKitChannelSlot* slot = system->Resolve(dsp->playedOn))
            system->EndChannel(*slot);
        // The main thread's view ends separately from the mixer's slot, as the handle may still
        // resolve on one side alone. The low 12 bits of a handle hold the slot's index plus one: a
        // handle whose low bits are 0x003 stands for index 2.
        if (system->MainResolve(dsp->playedOn))
            system->MainEnd((dsp->playedOn & 0xFFFu) - 1);
    }
    dsp->playedOn = 0;
}

// Detaches the unit, unlists it and frees it with its effect. The caller holds the recursive lock
// and must not use the pointer afterwards, even when the freeing is left to the mixer.
void AudioKitDestroyDSP(AudioKitDSPImpl* dsp)
{
    dsp->system->DrainCommands();  // what was queued for it is applied before it goes
    AudioKitDetachDSP(dsp);
    auto& all = dsp->system->dsps;
    // Unlisted before the test below, so that a unit waiting for the mixer is not found by Init's
    // sizing or destroyed a second time by the system's Release.
    all.erase(std::remove(all.begin(), all.end(), dsp), all.end());
    if (dsp == dsp->system->pinnedDSP)
    {
        dsp->released = true;  // its read runs now: the mixer frees it after
        return;
    }
    AudioKitDestroyEffect(dsp->effect);
    AudioKitDelete(dsp, kAudioKitMemoryNormal);
}

int AudioKitDSP::Release()
{
    AudioKitDSPImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    AudioKitDestroyDSP(self);
    return kAudioKitOk;
}

// Undoes AddDSP or ends a play without freeing the unit, which can then be added again.
int AudioKitDSP::Remove()
{
    AudioKitDSPImpl* self = Impl(this);
    AUDIOKIT_INJECTED("DSPRemove");
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    AudioKitDetachDSP(self);
    return kAudioKitOk;
}

int AudioKitDSP::SetActive(bool active)
{
    AudioKitDSPImpl* self = Impl(this);
    std::unique_lock<std::mutex> held(self->system->commandLock);
    AudioKitChannelPayload payload{};
    // The view changes at once, so GetActive answers with the new value even before the mixer has
    // taken it up.
    payload.flag = self->mainActive = active;
    self->system->SendObject(self, kAudioKitFieldUnitActive, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitDSP::GetActive(bool* active)
{
    AudioKitDSPImpl* self = Impl(this);
    if (!active)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *active = self->mainActive;
    return kAudioKitOk;
}

int AudioKitDSP::SetBypass(bool bypass)
{
    AudioKitDSPImpl* self = Impl(this);
    AUDIOKIT_INJECTED("DSPSetBypass");
    std::unique_lock<std::mutex> held(self->system->commandLock);
    AudioKitChannelPayload payload{};
    payload.flag = self->mainBypass = bypass;
    self->system->SendObject(self, kAudioKitFieldUnitBypass, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitDSP::GetBypass(bool* bypass)
{
    AudioKitDSPImpl* self = Impl(this);
    if (!bypass)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *bypass = self->mainBypass;
    return kAudioKitOk;
}

int AudioKitDSP::SetParameter(int index, float value)
{
    AudioKitDSPImpl* self = Impl(this);
    AUDIOKIT_INJECTED("DSPSetParameter");
    // The effect and its ranges are fixed from the unit's creation.
    if (!self->effect || self->effect->CheckParameter(index, value) != kAudioKitOk)
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->system->commandLock);
    // CheckParameter has accepted the index by now; without that the write could fall outside the
    // array.
    self->mainParameters[index] = value;
    AudioKitChannelPayload payload{};
    payload.values[0] = value;
    // The index travels in the command's part number, which ApplyObjectCommand reads back as the
    // parameter index.
    self->system->SendObject(self, kAudioKitFieldUnitParameter, payload, uint32_t(index), held);
    return kAudioKitOk;
}

int AudioKitDSP::GetParameter(int index, float* value)
{
    AudioKitDSPImpl* self = Impl(this);
    // The index is held to the effect's own count, since the value comes from an array and not
    // from the effect.
    if (!self->effect || index < 0 || index >= self->effect->ParameterCount() || !value)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *value = self->mainParameters[index];
    return kAudioKitOk;
}

int AudioKitDSP::SetUserData(void* userData)
{
    AudioKitDSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->commandLock);  // the mixer never reads it
    // Changes the unit's own field; the one inside the copied description keeps the value given at
    // creation.
    self->userData = userData;
    return kAudioKitOk;
}

int AudioKitDSP::GetUserData(void** userData)
{
    AudioKitDSPImpl* self = Impl(this);
    if (!userData)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *userData = self->userData;
    return kAudioKitOk;
}

int AudioKitDSP::GetType(int* type)
{
    // Needs no lock: CreateDSPByType sets the type before it hands the unit out.
    if (!type)
        return kAudioKitErrInvalidParam;
    *type = Impl(this)->type;
    return kAudioKitOk;
}

// Reverbs.

int AudioKitReverb::Release()
{
    AudioKitReverbImpl* self = Impl(this);
    // Read before the reverb is deleted: the guard unlocks the system's mutex after that, when
    // self can no longer be used.
    AudioKitSystemImpl* system = self->system;
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    system->DrainCommands();  // what was queued for it is applied before it goes
    auto& all = system->reverbs;
    all.erase(std::remove(all.begin(), all.end(), self), all.end());
    AudioKitDelete(self, kAudioKitMemoryNormal);
    return kAudioKitOk;
}

int AudioKitReverb::Set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance)
{
    AudioKitReverbImpl* self = Impl(this);
    // The negated comparisons refuse NaN as well. Equal distances are accepted, as is a minimum of
    // 0.
    if (!PlaceIsFinite(position) || !(minDistance >= 0) || !(maxDistance >= minDistance))
        return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->system->commandLock);
    if (position)
        self->mainPosition = *position;
    self->mainMinDistance = minDistance;
    self->mainMaxDistance = maxDistance;
    AudioKitChannelPayload payload{};
    // The whole place is sent even if the position was null, using the one kept in the view. The
    // order must match ApplyObjectCommand: three coordinates, then the minimum and the maximum
    // distance.
    payload.values[0] = self->mainPosition.x;
    payload.values[1] = self->mainPosition.y;
    payload.values[2] = self->mainPosition.z;
    payload.values[3] = minDistance;
    payload.values[4] = maxDistance;
    self->system->SendObject(self, kAudioKitFieldReverbPlace, payload, 0, held);
    return kAudioKitOk;
}

int AudioKitReverb::SetProperties(const AudioKitReverbProperties* properties)
{
    AudioKitReverbImpl* self = Impl(this);
    if (!properties)
        return kAudioKitErrInvalidParam;
    // A NaN reaching the zone reverb's feedback lines would stay in them.
    const float values[] = {properties->environmentDiffusion, properties->decayTime, properties->decayHFRatio,
                            properties->decayLFRatio, properties->reflectionsDelay, properties->reverbDelay,
                            properties->modulationTime, properties->modulationDepth, properties->hfReference,
                            properties->lfReference, properties->diffusion, properties->density};
    for (float value : values)
        if (!std::isfinite(value))
            return kAudioKitErrInvalidParam;
    std::unique_lock<std::mutex> held(self->system->commandLock);
    self->mainProperties = *properties;
    // In parts of a payload each; the last makes the whole set hold at once.
    constexpr size_t kPart = sizeof(AudioKitChannelPayload::values);
    // The set travels as raw bytes, so the sender and ApplyObjectCommand must both use this same
    // struct and the same part size.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&self->mainProperties);
    for (size_t at = 0, part = 0; at < sizeof(AudioKitReverbProperties); at += kPart, ++part)
    {
        AudioKitChannelPayload payload{};
        // std::min keeps the last copy from reading past the struct. If a part held 24 bytes and
        // the set 60, the parts would start at 0, 24 and 48 and carry 24, 24 and 12 bytes; the
        // zeroed rest of the last payload is ignored.
        std::memcpy(payload.values, bytes + at, std::min(kPart, sizeof(AudioKitReverbProperties) - at));
        self->system->SendObject(self, kAudioKitFieldReverbProperties, payload, uint32_t(part), held);
    }
    return kAudioKitOk;
}

int AudioKitReverb::GetProperties(AudioKitReverbProperties* properties)
{
    AudioKitReverbImpl* self = Impl(this);
    if (!properties)
        return kAudioKitErrInvalidParam;
    std::lock_guard<std::mutex> held(self->system->commandLock);
    *properties = self->mainProperties;
    return kAudioKitOk;
}

int AudioKitReverb::SetActive(bool active)
{
    AudioKitReverbImpl* self = Impl(this);
    std::unique_lock<std::mutex> held(self->system->commandLock);
    AudioKitChannelPayload payload{};
    payload.flag = self->mainActive = active;
    self->system->SendObject(self, kAudioKitFieldReverbActive, payload, 0, held);
    return kAudioKitOk;
}

// Group, unit, reverb and system settings reach the mixer as channel changes
// do: the main thread keeps its own view, which the getters answer from, and
// queues the change, which the mixer applies at its next block start. What
// allocates or frees (creating, releasing, adding groups and units to the
// tree) still takes the kit's lock: the mixer never allocates or frees, and it
// walks the tree those calls change.
void AudioKitSystemImpl::SendObject(void* target, AudioKitObjectField field, const AudioKitChannelPayload& payload,
                                    uint32_t part, std::unique_lock<std::mutex>& held)
{
    // On entry held must own commandLock, and it owns it again on return. The target is kept as a
    // bare pointer, so it must live until the command is applied; that is why the release calls
    // for groups, units and reverbs drain the queue first.
    AudioKitChannelCommand command;
    command.kind = kAudioKitCommandObject;
    command.objectField = field;
    command.index = part;
    command.target = target;
    command.payload = payload;
    if (!commands.tail)
    {
        // Not initialised: no mixer runs, and no queue is there.
        held.unlock();
        {
            // commandLock was released just before because other calls take the recursive lock
            // first and commandLock second. Waiting for this one while holding the other could
            // leave two threads blocked on each other.
            std::lock_guard<std::recursive_mutex> guard(lock);
            ApplyObjectCommand(command);
        }
        // Taken back for the caller, whose guard is expected to own it and who may have another
        // part to send.
        held.lock();
        return;
    }
    Send(command, held);
}

// Writes one change into the state the mixer works from. The recursive lock must be held, as
// SendObject does when it calls this directly.
void AudioKitSystemImpl::ApplyObjectCommand(const AudioKitChannelCommand& command)
{
    const AudioKitChannelPayload& p = command.payload;
    // The same address is cast to three types, of which a case uses just the one that belongs to
    // its field. A void pointer keeps no type, so the sender must pass the address of the Impl
    // object itself and pair it with the right field.
    auto* group = static_cast<AudioKitChannelGroupImpl*>(command.target);
    auto* unit = static_cast<AudioKitDSPImpl*>(command.target);
    auto* reverb = static_cast<AudioKitReverbImpl*>(command.target);
    switch (command.objectField)
    {
    case kAudioKitFieldGroupVolume: group->volume = p.values[0]; break;
    case kAudioKitFieldGroupMute: group->mute = p.flag; break;
    case kAudioKitFieldUnitActive: unit->active = p.flag; break;
    case kAudioKitFieldUnitBypass: unit->bypass = p.flag; break;
    case kAudioKitFieldUnitParameter:
        if (unit->effect)
            unit->effect->SetParameter(int(command.index), p.values[0]);
        break;
    case kAudioKitFieldReverbPlace:
        reverb->position = {p.values[0], p.values[1], p.values[2]};
        reverb->minDistance = p.values[3];
        reverb->maxDistance = p.values[4];
        break;
    case kAudioKitFieldReverbActive: reverb->active = p.flag; break;
    case kAudioKitFieldReverbProperties:
    {
        constexpr size_t kPart = sizeof(p.values);
        // The part number gives the offset: with parts of 24 bytes, part 2 starts at 48. An offset
        // beyond the struct is dropped before the subtraction below could wrap around.
        const size_t at = size_t(command.index) * kPart;
        if (at >= sizeof(AudioKitReverbProperties))
            break;
        const size_t bytes = std::min(kPart, sizeof(AudioKitReverbProperties) - at);
        // Collected on the side, because the queue may be drained between two parts; the mixer
        // would otherwise run a block with half of a new set.
        std::memcpy(reinterpret_cast<uint8_t*>(&reverb->pendingProperties) + at, p.values, bytes);
        // True for the last part alone: for a set of 60 bytes sent in parts of 24, 48 + 12 reaches
        // 60, while the earlier parts end at 24 and 48. The parts must therefore arrive in order.
        if (at + bytes == sizeof(AudioKitReverbProperties))
            reverb->properties = reverb->pendingProperties;
        break;
    }
    // Position and velocity wait here, unused, until the orientation that was sent after them
    // arrives.
    case kAudioKitFieldListenerPlace: std::memcpy(pendingListener, p.values, sizeof(pendingListener)); break;
    case kAudioKitFieldListenerOrientation:
        listenerPosition = pendingListener[0];
        listenerVelocity = pendingListener[1];
        std::memcpy(&listenerForward, p.values, sizeof(AudioKitVector));
        // A vector is three floats, so up starts at the fourth value.
        std::memcpy(&listenerUp, p.values + 3, sizeof(AudioKitVector));
        break;
    case kAudioKitField3DSettings:
        dopplerScale = p.values[0];
        distanceFactor = p.values[1];
        rolloffScale = p.values[2];
        break;
    case kAudioKitFieldRolloffCallback: rolloffCallback = p.rolloff; break;
    }
}

// Test hooks.

AudioKitSystemState AudioKitGetSystemState(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Applies what is queued first, so that the state shows settings made just before this call.
    self->DrainCommands();
    AudioKitSystemState state;
    state.initialized = self->initialized;
    state.output = self->output;
    state.requestedOutput = self->requestedOutput;
    state.speakerMode = self->speakerMode;
    state.driver = self->driver;
    state.dspBufferLength = self->dspBufferLength;
    state.dspBufferCount = self->dspBufferCount;
    state.maxChannels = self->maxChannels;
    state.initFlags = self->initFlags;
    state.extraDriverData = self->extraDriverData;
    std::unique_lock<std::mutex> held(self->commandLock);
    state.streamBufferSize = self->streamBufferSize;
    state.streamBufferUnit = self->streamBufferUnit;
    state.hasSystemCallback = self->systemCallback != nullptr;
    held.unlock();
    state.dopplerScale = self->dopplerScale;
    state.distanceFactor = self->distanceFactor;
    state.rolloffScale = self->rolloffScale;
    state.hasRolloffCallback = self->rolloffCallback != nullptr;
    state.dspClock = self->dspClock.load();
    // Drained again because setters need just commandLock and may have queued more since the first
    // time. The count below comes from the mixer's slots, whereas GetChannelsPlaying counts from
    // the main thread's view.
    self->DrainCommands();
    for (const AudioKitChannelSlot& slot : self->channels)
        state.channelsPlaying += slot.active && !slot.paused;
    state.mixerThread = self->mixerThread;
    state.mixerThreadChanges = self->mixerThreadChanges;
    state.outputOpens = self->outputOpens;
    state.outputCloses = self->outputCloses;
    return state;
}

int AudioKitRaiseDeviceListChanged(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    AudioKitSystemCallback callback;
    {
        std::lock_guard<std::mutex> held(self->commandLock);
        // Copied out so that the callback runs with no lock held. commandLock is not recursive,
        // and a callback that called a setter would otherwise wait for its own thread.
        callback = self->systemCallback;
    }
    return callback ? callback(system, kAudioKitSystemCallbackDeviceListChanged, nullptr, nullptr) : kAudioKitOk;
}

// Passes on to the callback what stream threads have noted. A stream marks itself first and then
// sets the system's flag; this call clears the flags and, if one was set, goes through the sounds
// for the marks.
void AudioKitReportStreamTrouble(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    // Nothing to look for most frames: the mixer's lock is not taken then.
    const bool cutShort = self->streamFileCutShort.exchange(false);
    // Both flags are cleared before the search, and the second even when the first was set.
    // Trouble noted during the search sets its flag again and is looked for at the next call.
    const bool damaged = self->streamDataDamaged.exchange(false);
    if (!cutShort && !damaged)
        return;
    // One sound at a time, looked up again after each call: the callback may
    // release sounds (a log handler destroying what owns them).
    for (;;)
    {
        // Each pass takes one mark off one stream, and the search ends with the pass that finds
        // none. A stream with both kinds of trouble is reported for the cut file first and for the
        // damage on a later pass.
        AudioKitSoundImpl* found = nullptr;
        int type = kAudioKitSystemCallbackStreamFileCutShort;
        void* detail = nullptr;
        AudioKitSystemCallback callback;
        {
            std::lock_guard<std::recursive_mutex> guard(self->lock);
            for (AudioKitSoundImpl* sound : self->sounds)
            {
                AudioKitStream* stream = sound->stream;
                if (!stream)
                    continue;
                if (cutShort && stream->source && stream->source->TakeCutShort())
                    found = sound;
                else if (damaged && stream->damageToReport.exchange(false))
                {
                    found = sound;
                    type = kAudioKitSystemCallbackStreamDataDamaged;
                    // The code travels inside the pointer value and is not an address. NoteDamage
                    // stores kAudioKitOk for damage the decoder stepped over, and the read's error
                    // where the stream failed.
                    detail = reinterpret_cast<void*>(static_cast<intptr_t>(stream->damageCode.load()));
                }
                if (found)
                    break;
            }
            std::lock_guard<std::mutex> held(self->commandLock);
            callback = self->systemCallback;
        }
        if (!found)
            return;
        // With no callback set, the marks have been taken all the same and are not reported later.
        if (callback)
            callback(system, type, static_cast<AudioKitSound*>(found), detail);
    }
}

size_t AudioKitCommandSegments(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Both locks are needed: setters add to the queue under commandLock, and it is drained under
    // the recursive one.
    std::lock_guard<std::mutex> commandGuard(self->commandLock);
    return self->commands.Segments();
}

AudioKitChannelState AudioKitGetChannelState(AudioKitChannel channel)
{
    AudioKitChannelState state;
    AudioKitSystemImpl* self = Impl(channel.GetSystem());
    if (self == nullptr)
        return state;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->DrainCommands();
    AudioKitChannelSlot* slot = self->Resolve(channel.GetHandle());
    // A handle that no longer resolves gives the default state, the same as a channel without a
    // system.
    if (slot == nullptr)
        return state;
    state.valid = true;
    state.group = slot->group;
    state.playedDSP = slot->dsp;
    state.paused = slot->paused;
    state.mode = slot->mode;
    state.volume = slot->volume;
    state.frequency = slot->frequency;
    state.pan = slot->pan;
    state.priority = slot->priority;
    state.mute = slot->mute;
    state.position = slot->position3D;
    state.velocity = slot->velocity;
    state.minDistance = slot->minDistance;
    state.maxDistance = slot->maxDistance;
    state.coneInside = slot->coneInside;
    state.coneOutside = slot->coneOutside;
    state.coneOutsideVolume = slot->coneOutsideVolume;
    state.coneOrientation = slot->coneOrientation;
    state.spread = slot->spread;
    state.panLevel = slot->panLevel;
    state.dopplerLevel = slot->dopplerLevel;
    state.reverbRoom = slot->reverbRoom;
    state.startClock = slot->startClock;
    // The place in the sound's data; the place in space is position3D, given above as position.
    state.samplePosition = slot->position;
    return state;
}

int AudioKitForceChannelFrequency(AudioKitChannel channel, float frequency)
{
    AudioKitSystemImpl* self = Impl(channel.GetSystem());
    if (self == nullptr)
        return kAudioKitErrInvalidHandle;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->DrainCommands();
    AudioKitChannelSlot* slot = self->Resolve(channel.GetHandle());
    if (slot == nullptr)
        return kAudioKitErrInvalidHandle;
    // Written straight to the mixer's slot, with no range check and without the queue. The main
    // thread's view is left as it is.
    slot->frequency = frequency;
    return kAudioKitOk;
}

AudioKitChannelGroup* AudioKitGetGroupParent(AudioKitChannelGroup* group)
{
    if (group == nullptr)
        return nullptr;
    AudioKitChannelGroupImpl* self = Impl(group);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    // Read under the lock because AddGroup and AudioKitDestroyGroup change it.
    return self->parent;
}

AudioKitChannelGroup* AudioKitGetDSPGroup(AudioKitDSP* dsp)
{
    if (dsp == nullptr)
        return nullptr;
    AudioKitDSPImpl* self = Impl(dsp);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    return self->group;
}

int AudioKitGetGroupDSPs(AudioKitChannelGroup* group, AudioKitDSP** out, int capacity)
{
    if (group == nullptr)
        return 0;
    AudioKitChannelGroupImpl* self = Impl(group);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    // Counts every unit, also those that do not fit. With 5 units and a capacity of 3, the first 3
    // are written and 5 is returned; a null out gives just the count.
    int count = 0;
    for (AudioKitDSPImpl* dsp : self->dsps)
    {
        if (count < capacity && out != nullptr)
            out[count] = dsp;
        ++count;
    }
    return count;
}

AudioKitListenerState AudioKitGetListenerState(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Without this the listener could lag behind the last Set3DListenerAttributes, whose two parts
    // may still be queued.
    self->DrainCommands();
    AudioKitListenerState state;
    state.position = self->listenerPosition;
    state.velocity = self->listenerVelocity;
    state.forward = self->listenerForward;
    state.up = self->listenerUp;
    return state;
}

AudioKitReverbState AudioKitGetReverbState(AudioKitReverb* reverb)
{
    AudioKitReverbState state;
    if (reverb == nullptr)
        return state;
    AudioKitReverbImpl* self = Impl(reverb);
    std::lock_guard<std::recursive_mutex> guard(self->system->lock);
    self->system->DrainCommands();
    // These are the mixer's values, not the main thread's view, so they show whether a change has
    // really arrived.
    state.position = self->position;
    state.minDistance = self->minDistance;
    state.maxDistance = self->maxDistance;
    state.active = self->active;
    return state;
}

int AudioKitCountReverbs(AudioKitSystem* system)
{
    AudioKitSystemImpl* self = Impl(system);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    return static_cast<int>(self->reverbs.size());
}
