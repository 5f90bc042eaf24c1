#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoder.h"
#include "Platform/AudioKit/AudioKitEffect.h"
#include "Platform/AudioKit/AudioKitMemory.h"

// The kit's objects behind the public classes, shared by its source files.

// The fastest a channel plays (frames per second): a faster rate is taken as
// this one, so that the frames a block reads stay countable.
constexpr float kAudioKitMaxFrequency = 16.0f * kAudioKitSampleRate;

struct AudioKitSystemImpl;
struct AudioKitChannelGroupImpl;

// A stream: a thread that opens the source and decodes ahead into a ring the
// mixer reads. Frames are numbered from the latest (re)start of the stream.
struct AudioKitStream
{
    AudioKitByteSource* source = nullptr;
    AudioKitDecoder* decoder = nullptr;
    AudioKitSoundFormat format;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;    // the stream thread waits for room or a request
    std::condition_variable changed; // the creator and the mixer wait for frames or the header
    AudioKitVectorOf<float, kAudioKitMemoryStreamDecode> ring;
    uint64_t capacityFrames = 0;
    uint32_t decodeFrames = 16384;
    uint64_t firstFrame = 0;   // oldest frame still held
    uint64_t endFrame = 0;     // one past the newest decoded frame
    uint64_t startOffset = 0;  // sound position of frame 0
    uint64_t restartTo = ~uint64_t(0);
    bool opened = false;
    int openResult = kAudioKitOk;
    bool ended = false;
    bool endedAtEnd = false;  // ended at the end of the data (not on damage): a later loop goes on
    int lastRead = kAudioKitOk;  // what the latest decoder read answered
    std::atomic<bool> loop{false};
    std::atomic<bool> stop{false};
    // Damaged data the stream met, noted once per stream for Update to report:
    // damageCode is the code the stream ended on, or kAudioKitOk when the
    // decoder stepped over the damage and read on. Set before damageToReport,
    // which the report takes; damageNotice is the system's (raised with it).
    bool damageNoted = false;  // the stream thread's
    std::atomic<int> damageCode{kAudioKitOk};
    std::atomic<bool> damageToReport{false};
    std::atomic<bool>* damageNotice = nullptr;
};

struct AudioKitSoundImpl final : AudioKitSound
{
    AudioKitSystemImpl* system = nullptr;
    AudioKitSoundFormat format;
    uint32_t mode = 0;
    float defaultFrequency = 0;
    int defaultPriority = 128;
    void* userData = nullptr;
    AudioKitVectorOf<float, kAudioKitMemorySampleData> samples;  // interleaved, for non-streams
    AudioKitVectorOf<uint8_t, kAudioKitMemoryStreamFile> memoryCopy;  // the kit's copy of memory data
    AudioKitStream* stream = nullptr;
    uint32_t streamChannel = 0;  // the handle of the channel playing the stream
    uint64_t initialSeek = 0;    // where every play of a stream starts
    // Damage met while decoding a non-stream whole, set once at creation.
    bool dataDamaged = false;
    int damageEndedOn = 0;  // kAudioKitOk: stepped over
};

struct AudioKitDSPImpl final : AudioKitDSP
{
    AudioKitSystemImpl* system = nullptr;
    int type = 0;  // 0 = custom
    AudioKitDSPDescription description{};
    AudioKitEffect* effect = nullptr;
    bool active = true;
    bool bypass = false;
    // The main thread's view (under the command lock), which the getters answer from.
    bool mainActive = true;
    bool mainBypass = false;
    float mainParameters[kAudioKitMaxEffectParameters] = {};
    void* userData = nullptr;
    AudioKitChannelGroupImpl* group = nullptr;  // the group whose chain holds it
    uint32_t playedOn = 0;                      // the channel playing it as a source
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> scratch;
    bool released = false;  // released while the mixer reads it: the mixer frees it
};

struct AudioKitChannelGroupImpl final : AudioKitChannelGroup
{
    AudioKitSystemImpl* system = nullptr;
    char name[64] = {};
    float volume = 1;
    bool mute = false;
    float mainVolume = 1;  // the main thread's view (under the command lock)
    bool mainMute = false;
    AudioKitChannelGroupImpl* parent = nullptr;
    AudioKitVectorOf<AudioKitChannelGroupImpl*> children;
    AudioKitVectorOf<AudioKitDSPImpl*> dsps;
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> buffer;  // one block, sized once
    bool released = false;   // released during the mixer's walk: freed at its end
    uint64_t walkedAt = 0;   // the block (clock + 1) whose walk summed it
};

struct AudioKitReverbImpl final : AudioKitReverb
{
    AudioKitSystemImpl* system = nullptr;
    AudioKitVector position{0, 0, 0};
    float minDistance = 0;
    float maxDistance = 0;
    AudioKitReverbProperties properties{};
    bool active = true;
    // The main thread's view (under the command lock).
    AudioKitVector mainPosition{0, 0, 0};
    float mainMinDistance = 0;
    float mainMaxDistance = 0;
    AudioKitReverbProperties mainProperties{};
    bool mainActive = true;
    // The mixer's: properties arrive in parts and hold from the last one.
    AudioKitReverbProperties pendingProperties{};
};

struct AudioKitChannelSlot
{
    uint32_t generation = 1;
    bool active = false;
    AudioKitSoundImpl* sound = nullptr;
    AudioKitDSPImpl* dsp = nullptr;
    AudioKitChannelGroupImpl* group = nullptr;
    double position = 0;  // source frames (for streams: since the stream's start)
    float frequency = kAudioKitSampleRate;
    float volume = 1;
    float pan = 0;
    bool mute = false;
    int priority = 128;
    bool paused = false;
    uint32_t mode = 0;
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    AudioKitVector position3D{0, 0, 0};
    AudioKitVector velocity{0, 0, 0};
    float minDistance = 1;
    float maxDistance = 10000;
    float coneInside = 360;
    float coneOutside = 360;
    float coneOutsideVolume = 1;
    AudioKitVector coneOrientation{0, 0, 1};
    float spread = 0;
    float panLevel = 1;
    float dopplerLevel = 1;
    int reverbRoom = 0;
    void* userData = nullptr;
    uint64_t playOrder = 0;
    float audibility = 1;
};

// A main-thread change to a channel, applied by the mixer at the start of
// its next block (and after a callback it makes), in the order made.
enum AudioKitChannelCommandKind : uint8_t
{
    kAudioKitCommandPlay,         // the slot starts anew from `payload.play`
    kAudioKitCommandSetting,      // one setting (`field`) from the payload
    kAudioKitCommandSetPosition,  // `payload.clocks[0]`, a sound position
    kAudioKitCommandStop,
    kAudioKitCommandObject,       // a group, unit, reverb or system setting of `target`
};

// The settings a channel operation changes, each carried on its own.
enum AudioKitChannelField : uint8_t
{
    kAudioKitFieldPaused,
    kAudioKitFieldVolume,
    kAudioKitFieldFrequency,
    kAudioKitFieldPan,
    kAudioKitFieldMute,
    kAudioKitFieldPriority,
    kAudioKitFieldDelay,
    kAudioKitFieldReverb,
    kAudioKitFieldGroup,
    kAudioKitField3DAttributes,
    kAudioKitFieldDistances,
    kAudioKitFieldCone,
    kAudioKitFieldConeOrientation,
    kAudioKitFieldSpread,
    kAudioKitFieldPanLevel,
    kAudioKitFieldDopplerLevel,
    kAudioKitFieldMode,
    kAudioKitFieldUserData,
};

// The settings of other objects (kAudioKitCommandObject).
enum AudioKitObjectField : uint8_t
{
    kAudioKitFieldGroupVolume,
    kAudioKitFieldGroupMute,
    kAudioKitFieldUnitActive,
    kAudioKitFieldUnitBypass,
    kAudioKitFieldUnitParameter,    // parameter `index`
    kAudioKitFieldReverbPlace,      // position, minimum and maximum distance
    kAudioKitFieldReverbActive,
    kAudioKitFieldReverbProperties, // part `index` of the properties; the last part makes them hold
    kAudioKitFieldListenerPlace,    // position and velocity, held until the orientation follows
    kAudioKitFieldListenerOrientation,
    kAudioKitField3DSettings,
    kAudioKitFieldRolloffCallback,
};

struct AudioKitPlayPayload
{
    AudioKitSoundImpl* sound;
    AudioKitDSPImpl* dsp;
    float frequency;
    int priority;
    uint32_t mode;
    bool paused;
};

union AudioKitChannelPayload
{
    float values[6];
    uint64_t clocks[2];
    int integer;
    uint32_t mode;
    bool flag;
    void* pointer;
    AudioKitChannelGroupImpl* group;
    AudioKitRolloffCallback rolloff;
    AudioKitPlayPayload play;
};

// One cache line: the queue carries what changed, never a whole channel.
struct AudioKitChannelCommand
{
    AudioKitChannelCommandKind kind = kAudioKitCommandSetting;
    AudioKitChannelField field = kAudioKitFieldPaused;
    AudioKitObjectField objectField = kAudioKitFieldGroupVolume;
    uint32_t index = 0;
    uint32_t generation = 0;
    uint64_t sequence = 0;
    void* target = nullptr;  // the object an object setting is for
    AudioKitChannelPayload payload{};
};
static_assert(sizeof(AudioKitChannelCommand) <= 64, "a channel command fits one cache line");

// The queue between the main thread (one producer at a time, under the kit's
// command lock) and the mixer (the consumer, under the kit's lock): a chain of
// fixed segments, the first made at Init. When the current one is full the
// main thread drains it itself if no block is being mixed; while one is, it
// links another segment (one the mixer handed back, or one it makes) instead
// of waiting. The mixer allocates and frees nothing: it hands every segment it
// has read through back to the main thread.
constexpr size_t kAudioKitCommandSegment = 4096;

struct AudioKitCommandSegment
{
    AudioKitChannelCommand items[kAudioKitCommandSegment];
    char producerPad[64];                          // keeps the counts off the items' lines
    std::atomic<size_t> written{0};                // items the producer has published
    std::atomic<AudioKitCommandSegment*> next{nullptr};
    AudioKitCommandSegment* link = nullptr;        // in the returned or spare list
};

struct AudioKitCommandQueue
{
    // The producer's.
    AudioKitCommandSegment* tail = nullptr;
    AudioKitCommandSegment* spare = nullptr;
    char producerPad[64];
    // The consumer's.
    AudioKitCommandSegment* head = nullptr;
    size_t read = 0;
    char consumerPad[64];
    // Segments the consumer has finished with, for the producer to reuse.
    std::atomic<AudioKitCommandSegment*> returned{nullptr};

    bool Start();  // the first segment; false without memory
    void Free();   // every segment (neither side running)
    bool Push(const AudioKitChannelCommand& command);  // false when the current segment is full
    bool Grow();   // links a fresh segment after the full one; false without memory
    bool Pop(AudioKitChannelCommand& command);
    // With both sides held: a segment read to its end starts over.
    void Rewind();
    size_t Segments() const;  // made so far (tests)
};
// What the mixer tells of a channel once per block. The sequence count is
// odd while the mixer writes: a reader that sees it change reads again.
struct AudioKitPublishedChannel
{
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> generation{0};       // the play the position belongs to
    std::atomic<uint32_t> endedGeneration{0};  // the latest play the mixer ended
    std::atomic<uint64_t> appliedCommand{0};   // the last command applied before it
    std::atomic<double> position{0};           // sound position in frames
    std::atomic<float> audibility{1};
};

// The main thread's own view of a channel, which its getters answer from.
struct AudioKitMainChannel
{
    AudioKitChannelSlot slot;
    uint64_t positionCommand = 0;  // the command that set `soundPosition`
    double soundPosition = 0;
};

// One sound channel's share of a block, taken under the lock and rendered
// with it released.
struct AudioKitRenderJob
{
    size_t index = 0;
    uint32_t generation = 0;
    AudioKitSoundImpl* sound = nullptr;
    AudioKitChannelGroupImpl* group = nullptr;
    uint32_t first = 0;
    uint32_t frames = 0;
    double position = 0;
    double rate = 1;
    float left = 0;
    float right = 0;
    float send = 0;
    bool loop = false;
    bool endsInBlock = false;
};

struct AudioKitSystemImpl final : AudioKitSystem
{
    // The mixer holds `lock` over its block except while it renders and reads
    // units; what allocates or frees (creating and releasing sounds, groups,
    // units and reverbs, changing the tree, Init and Close) takes it. Channel
    // operations and the settings of groups, units, reverbs, sounds and the
    // system take only `commandLock`, which the mixer never takes while mixing:
    // they change the main thread's view and queue the change.
    std::recursive_mutex lock;
    std::mutex commandLock;
    std::atomic<bool> initialized{false};
    int requestedOutput = kAudioKitOutputAutoDetect;
    int output = kAudioKitOutputAutoDetect;
    char outputFile[1024] = {};
    int driver = 0;
    int speakerMode = 2;
    unsigned int dspBufferLength = 1024;
    int dspBufferCount = 4;
    int maxChannels = 0;
    uint32_t initFlags = 0;
    void* extraDriverData = nullptr;
    unsigned int streamBufferSize = 16384;
    uint32_t streamBufferUnit = 8;
    float dopplerScale = 1;
    float distanceFactor = 1;
    float rolloffScale = 1;
    AudioKitRolloffCallback rolloffCallback = nullptr;
    AudioKitSystemCallback systemCallback = nullptr;
    AudioKitVector listenerPosition{0, 0, 0};
    AudioKitVector listenerVelocity{0, 0, 0};
    AudioKitVector listenerForward{0, 0, 1};
    AudioKitVector listenerUp{0, 1, 0};
    // The main thread's view of the listener and the 3D settings (under
    // `commandLock`); the mixer's half-received listener.
    AudioKitVector mainListener[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    float main3DSettings[3] = {1, 1, 1};
    AudioKitVector pendingListener[2] = {{0, 0, 0}, {0, 0, 0}};
    std::atomic<uint64_t> dspClock{0};
    uint64_t playCounter = 0;
    std::thread::id mixerThread;
    uint64_t mixerThreadChanges = 0;

    AudioKitChannelGroupImpl* master = nullptr;
    AudioKitVectorOf<AudioKitChannelSlot> channels;  // the mixer's (under `lock`)
    AudioKitVectorOf<AudioKitMainChannel> mainChannels;  // the main thread's (under `commandLock`)
    AudioKitVectorOf<AudioKitPublishedChannel> publishedStore;
    AudioKitPublishedChannel* published = nullptr;  // one per channel, from Init to Close
    AudioKitCommandQueue commands;
    AudioKitChannelCommand drainedCommand;  // the mixer's, under `lock`
    uint64_t lastAppliedCommand = 0;        // the mixer's, under `lock`
    uint64_t commandSequence = 0;  // under `commandLock`
    AudioKitVectorOf<AudioKitSoundImpl*> sounds;
    // Raised by a stream's source whose file was found cut short; Update then
    // looks through the sounds for the ones to report.
    std::atomic<bool> streamFileCutShort{false};
    // Raised by a stream that met damaged data, for Update in the same way.
    std::atomic<bool> streamDataDamaged{false};
    AudioKitVectorOf<AudioKitChannelGroupImpl*> groups;
    AudioKitVectorOf<AudioKitDSPImpl*> dsps;
    AudioKitVectorOf<AudioKitReverbImpl*> reverbs;
    AudioKitReverbCore* zoneReverb = nullptr;
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> reverbSend;
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> sourceScratch;

    // What the mixer works on while the lock is released: the unit being
    // read, and during a block the sounds and groups it renders (one
    // released meanwhile is freed at the block's end).
    AudioKitDSPImpl* pinnedDSP = nullptr;
    bool mixingBlock = false;
    AudioKitVectorOf<AudioKitChannelGroupImpl*> releasedGroups;
    AudioKitVectorOf<AudioKitSoundImpl*> releasedSounds;
    AudioKitVectorOf<AudioKitRenderJob> renderJobs;  // one per channel, sized at Init

    // Outputs.
    std::atomic<uint32_t> sdlDevice{0};  // set and cleared by Init and Close; Update reads it without the lock
    std::thread realTimeThread;
    std::atomic<bool> realTimeStop{false};
    std::mutex wavLock;  // the WAV sink's file, written outside the mix
    FILE* wavFile = nullptr;
    uint64_t wavFrames = 0;  // frames wholly written after the header
    // A write the file refused (a full disk): the sink stops appending, so
    // the header it gets at close claims only the frames on disk, and every
    // later MixFrames and the close report it.
    bool wavFailed = false;
    uint64_t outputOpens = 0;
    uint64_t outputCloses = 0;

    // Channels, the main thread's side (commandLock held): the view of a
    // valid handle (a play the mixer ended no longer resolves), its end, and
    // a change sent to the mixer.
    AudioKitMainChannel* MainResolve(uint32_t handle);
    void MainEnd(size_t index);
    int MainAllocate(int priority, size_t* index);
    int MainPlay(int priority, AudioKitSoundImpl* sound, AudioKitDSPImpl* dsp, bool paused,
                 std::unique_lock<std::mutex>& held, uint32_t* handle);
    void Send(AudioKitChannelCommand& command, std::unique_lock<std::mutex>& held);
    void SendSetting(size_t index, AudioKitChannelField field);
    // A group, unit, reverb or system setting (command lock held): queued for
    // the mixer, or applied at once when the kit is not initialised.
    void SendObject(void* target, AudioKitObjectField field, const AudioKitChannelPayload& payload, uint32_t part,
                    std::unique_lock<std::mutex>& held);
    void ApplyObjectCommand(const AudioKitChannelCommand& command);
    // The mixer's side (lock held): every queued change applied.
    void DrainCommands();
    void ApplyCommand(const AudioKitChannelCommand& command);
    void PublishChannels();
    // Channels, the mixer's side.
    AudioKitChannelSlot* Resolve(uint32_t handle);
    uint32_t HandleOf(size_t index) const;
    void EndChannel(AudioKitChannelSlot& slot);

    // The mix of frameCount frames (at most the DSP buffer length) into out:
    // each channel rendered into its group, the zone reverb, then the groups
    // summed from the leaves up through their DSP chains.
    void MixBlock(float* out, uint32_t frameCount, bool manualClock);
    // Under the lock: the channel's gains and schedule; a unit played as its
    // source is rendered here. True when a sound's render job was filled in.
    bool PrepareChannel(size_t index, uint32_t frameCount, uint64_t blockStart, const AudioKitVector& listenerRight,
                        bool zonesActive, AudioKitRenderJob& job);
    // With the lock released: the sound's frames into the group's buffer.
    void RenderJob(const AudioKitRenderJob& job, bool manualClock);
    // False when a stream read of the span came back short.
    bool RenderSpan(const AudioKitRenderJob& job, bool manualClock);
    // Under the lock again: the channel moves on, or ends.
    void FinishJob(const AudioKitRenderJob& job);
    void MixZoneReverb(uint32_t frameCount, bool zonesActive);
    // False when the group was released during the walk.
    bool SumGroup(AudioKitChannelGroupImpl* group, uint32_t frames, int depth);
    void RunDSPChain(AudioKitChannelGroupImpl* group, float* buffer, uint32_t frames);
    // A custom unit's read with the lock released; false when the unit was
    // released meanwhile (and is now freed).
    bool ReadUnlocked(AudioKitDSPImpl* dsp, float* in, float* out, uint32_t frames);
    // Init's tables and buffers (false when the memory is refused), and the
    // undoing of what a refused one made.
    bool SizeForInit(size_t channelCount);
    void UndoInitSizing();
    // A group's block buffer; false when the memory is refused (as the mixer
    // never grows it, only its creation and Init can be refused).
    bool SizeBlockBuffers(AudioKitChannelGroupImpl* group) const;
    // Sizes a mixer scratch buffer (not while the mixer runs); false, the
    // buffer as it was, when the memory is refused.
    bool SizeScratch(AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer>& scratch, size_t samples);
    // The first `samples` of a mixer scratch buffer, zeroed.
    float* ScratchOf(AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer>& scratch, size_t samples);
    // Any length, in blocks. Called without the lock held.
    void Mix(float* out, uint32_t frameCount, bool manualClock);

    int StartOutput();
    // kAudioKitErrOutputDriver when the WAV file lost part of the mix.
    int StopOutput();
    // Close without the failure injection: stops the output and every channel.
    int Shutdown();
};

inline AudioKitSystemImpl* Impl(AudioKitSystem* s) { return static_cast<AudioKitSystemImpl*>(s); }
inline AudioKitSoundImpl* Impl(AudioKitSound* s) { return static_cast<AudioKitSoundImpl*>(s); }
inline AudioKitChannelGroupImpl* Impl(AudioKitChannelGroup* g) { return static_cast<AudioKitChannelGroupImpl*>(g); }
inline AudioKitDSPImpl* Impl(AudioKitDSP* d) { return static_cast<AudioKitDSPImpl*>(d); }
inline AudioKitReverbImpl* Impl(AudioKitReverb* r) { return static_cast<AudioKitReverbImpl*>(r); }

// Failure injection (tests): the code set for an operation, else 0.
int AudioKitInjectedFailure(const char* operation);
#define AUDIOKIT_INJECTED(name)                               \
    do                                                        \
    {                                                         \
        if (int injected_ = AudioKitInjectedFailure(name))    \
            return injected_;                                 \
    } while (0)

void AudioKitNoteSystemCreated();
void AudioKitNoteSystemReleased();

// Update's report of the streams whose file was found cut short, and of
// those that met damaged data (the system callback, once per stream and
// kind; AudioKitSystem.cpp).
void AudioKitReportStreamTrouble(AudioKitSystem* system);
// Streams (AudioKitStream.cpp).
int AudioKitStartStream(AudioKitSoundImpl* sound, AudioKitByteSource* source, int suggestedType, bool raw,
                        const AudioKitCreateSoundInfo* info, uint32_t decodeFrames, bool accurateLength);
void AudioKitStopStream(AudioKitStream* stream);
void AudioKitRestartStream(AudioKitStream* stream, uint64_t soundFrame);
// Loop switched on or off for the stream's channel.
void AudioKitSetStreamLoop(AudioKitStream* stream, bool loop);
// Copies frames [first, first + count) of the stream to out (sound channels);
// answers how many were there. With wait, blocks until they come or the stream ends.
uint32_t AudioKitReadStream(AudioKitStream* stream, uint64_t first, uint32_t count, float* out, bool wait);
// Lets the stream drop frames before frame.
void AudioKitReleaseStreamFrames(AudioKitStream* stream, uint64_t frame);
// How many frames the stream's ring holds (fixed once it is open).
uint64_t AudioKitStreamRingFrames(AudioKitStream* stream);
bool AudioKitStreamEndedAt(AudioKitStream* stream, uint64_t frame);

// Frames per mode: the loop and 2D/3D categories a mode names replace the old ones.
uint32_t AudioKitMergeMode(uint32_t old, uint32_t mode);

// Sound release used by the system (lock held); during a block the sound is
// freed (AudioKitFreeSound) at the block's end.
void AudioKitDestroySound(AudioKitSoundImpl* sound);
void AudioKitFreeSound(AudioKitSoundImpl* sound);
void AudioKitDestroyDSP(AudioKitDSPImpl* dsp);
void AudioKitDestroyGroup(AudioKitChannelGroupImpl* group);
void AudioKitDetachDSP(AudioKitDSPImpl* dsp);
