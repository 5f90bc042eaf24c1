#pragma once
#include <cstdint>

// The audio kit: a software mixer the engine's audio code drives. It decodes
// WAV, Ogg Vorbis, MPEG, tracker and raw PCM sounds, plays them on up to a fixed number of
// channels routed through a tree of channel groups with DSP chains, places
// channels in 3D for one listener and writes the mix to an output.
//
// Sounds: WAV (PCM 8/16/24/32 bits, 32-bit float), Ogg Vorbis, MPEG audio,
// tracker modules (MOD, S3M, XM, IT) and raw PCM,
// from a path (UTF-8, or UTF-16 with kAudioKitModeUnicodeName), a file region
// (fileOffset, length), memory (copied; kAudioKitModeOpenMemoryPoint reads the
// caller's bytes in place) or the caller's four file callbacks, which run on a
// kit thread. Samples and compressed samples are decoded whole when created;
// a stream decodes ahead on its own thread and plays on one channel at a time.
// The platform audio-queue type has no decoder: kAudioKitErrFormat.
//
// Every operation returns a result code (0 = success, see AudioKitErrorString).
// The mix always runs at kAudioKitSampleRate frames per second into two
// interleaved float channels (left, right); one mixer thread runs every mix,
// every DSP read and every rolloff callback. Operations may be called from any
// thread. Channel operations (plays included) never wait on the mixer: they
// change the caller's view of the channel and queue the change, which the
// mixer applies at its next block start (or as soon as its callback returns);
// getters answer from that view and from what the mixer publishes once per
// block (positions, ended plays, audibility). Sound, group, DSP and system
// operations share one (recursive) lock with the mixer, so callbacks running
// on the mixer thread may call back into the kit. The mixer holds it only to
// prepare a block and to move its channels on: it renders the sound channels
// and runs each custom DSP's read with it released, so a slow read holds up
// the mix, not other threads' operations; a sound, unit or group released
// meanwhile is freed once the mixer is done with it. A block allocates nothing.

constexpr int kAudioKitSampleRate = 44100;
constexpr int kAudioKitOutputChannels = 2;
constexpr int kAudioKitMaxInputChannels = 8;

// Result codes the kit and its callers use by number.
enum AudioKitResult : int
{
    kAudioKitOk = 0,
    kAudioKitErrBadCommand = 2,
    kAudioKitErrChannelAlloc = 10,
    kAudioKitErrChannelStolen = 11,
    kAudioKitErrDSPConnection = 14,
    kAudioKitErrFileBad = 19,
    kAudioKitErrFileCouldNotSeek = 20,
    kAudioKitErrFileEndOfData = 22,
    kAudioKitErrFileNotFound = 23,
    kAudioKitErrFormat = 25,
    kAudioKitErrInitialization = 31,
    kAudioKitErrInitialized = 32,
    kAudioKitErrInternal = 33,
    kAudioKitErrInvalidHandle = 36,
    kAudioKitErrInvalidParam = 37,
    kAudioKitErrInvalidPosition = 38,
    kAudioKitErrMemory = 43,
    kAudioKitErrNotReady = 54,
    kAudioKitErrOutputDriver = 57,  // the output refused the mix (a WAV file on a full disk)
    kAudioKitErrOutputInit = 60,
    kAudioKitErrUninitialized = 79,
    kAudioKitErrUnsupported = 80,
};

// The kit's text for a result code; "Unknown error." above 95.
const char* AudioKitErrorString(int result);

// Mode flags of sounds and channels.
enum : uint32_t
{
    kAudioKitModeLoopOff = 0x1,
    kAudioKitModeLoopNormal = 0x2,
    kAudioKitMode2D = 0x8,
    kAudioKitMode3D = 0x10,
    kAudioKitModeSoftware = 0x40,
    kAudioKitModeCreateStream = 0x80,
    kAudioKitModeCreateSample = 0x100,
    kAudioKitModeCreateCompressedSample = 0x200,
    kAudioKitModeOpenUser = 0x400,
    kAudioKitModeOpenMemory = 0x800,
    kAudioKitModeOpenRaw = 0x1000,
    kAudioKitModeAccurateTime = 0x4000,
    kAudioKitModeMpegSearch = 0x8000,
    kAudioKitModeUnicodeName = 0x01000000,
    kAudioKitModeIgnoreTags = 0x02000000,
    kAudioKitMode3DCustomRolloff = 0x04000000,
    kAudioKitModeOpenMemoryPoint = 0x10000000,
};

// Sound types (the container or codec of a sound).
enum : int
{
    kAudioKitSoundTypeUnknown = 0,
    kAudioKitSoundTypeIT = 10,
    kAudioKitSoundTypeMOD = 12,
    kAudioKitSoundTypeMPEG = 13,
    kAudioKitSoundTypeOggVorbis = 14,
    kAudioKitSoundTypeRaw = 16,
    kAudioKitSoundTypeS3M = 17,
    kAudioKitSoundTypeWAV = 20,
    kAudioKitSoundTypeXM = 21,
    kAudioKitSoundTypeAudioQueue = 24,
};

// Sample formats.
enum : int
{
    kAudioKitFormatNone = 0,
    kAudioKitFormatPCM8 = 1,
    kAudioKitFormatPCM16 = 2,
    kAudioKitFormatPCM24 = 3,
    kAudioKitFormatPCM32 = 4,
    kAudioKitFormatPCMFloat = 5,
};

// Outputs.
enum : int
{
    kAudioKitOutputAutoDetect = 0,  // the sound device when one opens, else no sound
    kAudioKitOutputNoSound = 2,     // real-time mixer thread, nothing heard
    kAudioKitOutputCapture = 4,     // manual clock: the caller mixes with MixFrames
    kAudioKitOutputWavFile = 5,     // manual clock, the mix appended to a WAV file
    kAudioKitOutputDevice = 10,     // the platform's sound device (SDL2)
};

// Memory types passed to the allocator callbacks (low 16 bits).
enum : uint32_t
{
    kAudioKitMemoryNormal = 0x0,
    kAudioKitMemoryStreamFile = 0x1,
    kAudioKitMemoryStreamDecode = 0x2,
    kAudioKitMemorySampleData = 0x4,
    kAudioKitMemoryDSPBuffer = 0x8,
    kAudioKitMemoryPersistent = 0x00200000,
    kAudioKitMemoryAll = 0xFFFFFFFF,
};

// Init flags.
enum : uint32_t
{
    kAudioKitInitProfiler = 0x20,  // recorded only: this kit opens no profiler socket
};

// Time units.
enum : uint32_t
{
    kAudioKitTimeMilliseconds = 1,
    kAudioKitTimePCM = 2,
};

// Channel delay types.
enum : int
{
    kAudioKitDelayStart = 1,
    kAudioKitDelayEnd = 2,
};

// Built-in DSP types.
enum : int
{
    kAudioKitDSPLowPass = 3,
    kAudioKitDSPHighPass = 5,
    kAudioKitDSPEcho = 6,
    kAudioKitDSPDistortion = 8,
    kAudioKitDSPChorus = 12,
    kAudioKitDSPReverb = 17,
};

using AudioKitAllocCallback = void* (*)(unsigned int size, uint32_t type);
using AudioKitReallocCallback = void* (*)(void* ptr, unsigned int size, uint32_t type);
using AudioKitFreeCallback = void (*)(void* ptr, uint32_t type);

class AudioKitSystem;
class AudioKitSound;
class AudioKitChannelGroup;
class AudioKitDSP;
class AudioKitReverb;
class AudioKitChannel;

// File callbacks: name is the name argument of CreateSound. Read returns 0,
// kAudioKitErrFileEndOfData (22) when fewer bytes than asked remain, or
// kAudioKitErrNotReady (54) when the data has not arrived yet (asked again).
// A stream's creation waits for its header (the open and the reads up to the
// first frames) only briefly: bytes that stay away fail it with 54 at once,
// and the caller creates it again later. Once open, only the stream thread
// waits for the data.
using AudioKitFileOpenCallback = int (*)(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
using AudioKitFileCloseCallback = int (*)(void* handle, void* userData);
using AudioKitFileReadCallback = int (*)(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData);
using AudioKitFileSeekCallback = int (*)(void* handle, unsigned int position, void* userData);

// Called on the mixer thread for every 3D channel whose mode has
// kAudioKitMode3DCustomRolloff: the distance gain for the listener distance.
using AudioKitRolloffCallback = float (*)(AudioKitChannel channel, float distance);
// Called on the thread that calls Update, with no kit lock held:
//   kAudioKitSystemCallbackDeviceListChanged when the list of output devices
//     changes (data1 and data2 null);
//   kAudioKitSystemCallbackStreamFileCutShort when a stream over a file region
//     found the file ending inside the region (the file was cut short after the
//     stream opened): data1 is the sound, data2 null. Once per stream: its read
//     failed with kAudioKitErrFileBad, what it decoded before plays out, and it
//     ends there;
//   kAudioKitSystemCallbackStreamDataDamaged when a stream met damaged data
//     (a file cut short aside): data1 is the sound, data2 the code the stream
//     ended on as an intptr_t, or 0 when the damaged part was stepped over and
//     what decodes after it plays on. Once per stream.
enum : int
{
    kAudioKitSystemCallbackDeviceListChanged = 0,
    kAudioKitSystemCallbackStreamFileCutShort = 1,
    kAudioKitSystemCallbackStreamDataDamaged = 2,
};
using AudioKitSystemCallback = int (*)(AudioKitSystem* system, int type, void* data1, void* data2);
// A custom DSP's read: outBuffer already holds a copy of inBuffer.
using AudioKitDSPReadCallback = int (*)(AudioKitDSP* dsp, float* inBuffer, float* outBuffer, unsigned int length, int inChannels, int outChannels);

// The extended creation record of CreateSound: 216 bytes, zeroed by callers.
struct AudioKitCreateSoundInfo
{
    int32_t size;                   // 216
    uint32_t length;                // bytes of memory data, or of the file from fileOffset
    uint32_t fileOffset;            // start of the sound in its file
    int32_t channels;               // raw PCM only
    int32_t defaultFrequency;       // raw PCM only
    int32_t format;                 // raw PCM only
    uint32_t decodeBufferSize;      // frames decoded per stream step (0 = 16384)
    int32_t suggestedType;          // 0 = from the data
    void* userData;
    AudioKitFileOpenCallback fileOpen;
    AudioKitFileCloseCallback fileClose;
    AudioKitFileReadCallback fileRead;
    AudioKitFileSeekCallback fileSeek;
    uint32_t audioQueuePolicy;      // recorded only
    uint32_t initialSeekPosition;   // PCM frames: where each play of a stream starts
    uint8_t reserved[136];
};
static_assert(sizeof(void*) != 8 || sizeof(AudioKitCreateSoundInfo) == 216, "creation record is 216 bytes");

struct AudioKitDSPDescription
{
    char name[32];
    int channels;                   // 0 = the mix's channels
    AudioKitDSPReadCallback read;
    void* userData;
};

// The reverb properties record: twenty 4-byte fields (80 bytes).
struct AudioKitReverbProperties
{
    int32_t instance;
    int32_t environment;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    uint32_t flags;
};
static_assert(sizeof(AudioKitReverbProperties) == 80, "reverb record is 80 bytes");

// Per-channel reverb send: room -10000 takes the channel out of the reverb zones.
struct AudioKitChannelReverb
{
    int32_t direct;
    int32_t room;
    uint32_t flags;
    int32_t connectionPoint;
};

struct AudioKitVector
{
    float x, y, z;
};

// Global set-up: before the first system is created.
int AudioKitMemoryInitialize(void* pool, int poolLength, AudioKitAllocCallback alloc, AudioKitReallocCallback realloc,
                             AudioKitFreeCallback free, uint32_t typeMask);
int AudioKitSystemCreate(AudioKitSystem** system);
// Debug levels exist only in diagnostic builds of the kit: always unsupported here.
int AudioKitDebugLevel(int level);

class AudioKitSystem
{
public:
    // Both close the output; kAudioKitErrOutputDriver when the WAV file
    // lost part of the mix (Release frees the system all the same).
    int Release();
    int Close();
    // Once a frame: raises the system callback for device changes and for
    // streams whose file was found cut short.
    int Update();

    int SetOutput(int output);
    int GetOutput(int* output);
    // The file the WAV file output writes (before Init).
    int SetOutputFile(const char* path);
    int GetNumDrivers(int* count);
    int GetDriver(int* driver);
    int SetDriver(int driver);
    int GetDriverCaps(int driver, uint32_t* caps, int* outputRate, int* speakerMode);
    int GetSoftwareFormat(int* sampleRate, int* outputChannels, int* maxInputChannels);
    int SetDSPBufferSize(unsigned int length, int count);
    int GetDSPBufferSize(unsigned int* length, int* count);
    int SetSpeakerMode(int speakerMode);
    int GetSpeakerMode(int* speakerMode);
    int SetCallback(AudioKitSystemCallback callback);
    int Init(int maxChannels, uint32_t flags, void* extraDriverData);
    int SetStreamBufferSize(unsigned int size, uint32_t unit);
    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int Set3DRolloffCallback(AudioKitRolloffCallback callback);
    int Set3DListenerAttributes(int listener, const AudioKitVector* position, const AudioKitVector* velocity,
                                const AudioKitVector* forward, const AudioKitVector* up);
    int GetDSPClock(unsigned int* high, unsigned int* low);

    int CreateSound(const char* nameOrData, uint32_t mode, AudioKitCreateSoundInfo* info, AudioKitSound** sound);
    int PlaySound(int channelIndex, AudioKitSound* sound, bool paused, AudioKitChannel* channel);
    int PlayDSP(int channelIndex, AudioKitDSP* dsp, bool paused, AudioKitChannel* channel);
    int CreateChannelGroup(const char* name, AudioKitChannelGroup** group);
    int GetMasterChannelGroup(AudioKitChannelGroup** group);
    int CreateDSPByType(int type, AudioKitDSP** dsp);
    int CreateDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp);
    int CreateReverb(AudioKitReverb** reverb);
    int GetChannelsPlaying(int* count);

    // Manual-clock outputs (capture, WAV file): mix frameCount frames now on
    // the calling thread. out (optional) receives frameCount x 2 floats.
    int MixFrames(unsigned int frameCount, float* out);

protected:
    AudioKitSystem() = default;
    ~AudioKitSystem() = default;
};

class AudioKitSound
{
public:
    int Release();
    int GetDefaults(float* frequency, int* priority);
    int SetDefaults(float frequency, int priority);
    int GetLength(unsigned int* length, uint32_t unit);
    int GetFormat(int* type, int* format, int* channels, int* bits);
    int SetMode(uint32_t mode);
    int GetMode(uint32_t* mode);
    int SetUserData(void* userData);
    int GetUserData(void** userData);
    // Whether a sound decoded whole at creation met damaged data on the way:
    // it is made from what decoded all the same. endedOn (optional) is the code
    // the decoding ended on, or kAudioKitOk when the damaged part was stepped
    // over and what follows it decoded. A stream answers false here: it says
    // so through kAudioKitSystemCallbackStreamDataDamaged as it plays.
    int GetDataDamaged(bool* damaged, int* endedOn);

protected:
    AudioKitSound() = default;
    ~AudioKitSound() = default;
};

class AudioKitChannelGroup
{
public:
    int Release();
    int SetVolume(float volume);
    int GetVolume(float* volume);
    int SetMute(bool mute);
    int AddGroup(AudioKitChannelGroup* child);
    int AddDSP(AudioKitDSP* dsp);
    int GetName(char* name, int length);

protected:
    AudioKitChannelGroup() = default;
    ~AudioKitChannelGroup() = default;
};

class AudioKitDSP
{
public:
    int Release();
    int Remove();
    int SetActive(bool active);
    int GetActive(bool* active);
    int SetBypass(bool bypass);
    int GetBypass(bool* bypass);
    int SetParameter(int index, float value);
    int GetParameter(int index, float* value);
    int SetUserData(void* userData);
    int GetUserData(void** userData);
    int GetType(int* type);

protected:
    AudioKitDSP() = default;
    ~AudioKitDSP() = default;
};

class AudioKitReverb
{
public:
    int Release();
    int Set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance);
    int SetProperties(const AudioKitReverbProperties* properties);
    int GetProperties(AudioKitReverbProperties* properties);
    int SetActive(bool active);

protected:
    AudioKitReverb() = default;
    ~AudioKitReverb() = default;
};

// A channel is a handle: it stops being valid (every call answers
// kAudioKitErrInvalidHandle, 36) when the channel ends, is stopped or stolen.
class AudioKitChannel
{
public:
    AudioKitChannel() = default;
    AudioKitChannel(AudioKitSystem* system, uint32_t handle) : m_System(system), m_Handle(handle) {}
    bool IsNull() const { return m_Handle == 0; }
    uint32_t GetHandle() const { return m_Handle; }
    AudioKitSystem* GetSystem() const { return m_System; }
    bool operator==(const AudioKitChannel& other) const { return m_System == other.m_System && m_Handle == other.m_Handle; }

    int Stop();
    int SetPaused(bool paused);
    int GetPaused(bool* paused);
    int IsPlaying(bool* playing);
    int SetVolume(float volume);
    int GetVolume(float* volume);
    int SetFrequency(float frequency);
    int GetFrequency(float* frequency);
    int SetPan(float pan);
    int SetMute(bool mute);
    int SetPriority(int priority);
    int GetPriority(int* priority);
    int SetDelay(int delayType, unsigned int high, unsigned int low);
    int GetDelay(int delayType, unsigned int* high, unsigned int* low);
    int SetPosition(unsigned int position, uint32_t unit);
    int GetPosition(unsigned int* position, uint32_t unit);
    int SetReverbProperties(const AudioKitChannelReverb* properties);
    int SetChannelGroup(AudioKitChannelGroup* group);
    int Set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity);
    int Set3DMinMaxDistance(float minDistance, float maxDistance);
    int Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int Set3DConeOrientation(const AudioKitVector* orientation);
    int Set3DSpread(float degrees);
    int Set3DPanLevel(float level);
    int Set3DDopplerLevel(float level);
    int GetCurrentSound(AudioKitSound** sound);
    int SetMode(uint32_t mode);
    int GetMode(uint32_t* mode);
    int SetUserData(void* userData);
    int GetUserData(void** userData);

private:
    AudioKitSystem* m_System = nullptr;
    uint32_t m_Handle = 0;
};
