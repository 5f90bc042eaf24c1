/*
 * Runs the scene's audio on top of the kit: supplies its memory, starts, closes and restarts it,
 * makes sounds and channels, and keeps the lists of listeners, reverb zones and sources.
 * AwakeAfterLoad starts the kit and applies the settings; a changed speaker mode goes through
 * ReloadAudioSystem, which closes the kit and rebuilds what hung on it. ScheduleSource queues a
 * source; Update starts the queued ones, updates listeners, sources and zones, then the kit
 * itself. Pausing moves sources between the playing and paused lists and counts the ticks lost, so
 * that positive delays run on an unpaused clock.
 */
#include "Runtime/Audio/AudioManager.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraits.h"

// ---- The kit's memory ------------------------------------------------------------------
namespace
{
// Every block carries its size and label in front of it, so that frees and
// reallocations charge the label the block was taken from.
struct alignas(16) KitBlockHeader
{
    // The size the kit asked for, without these 16 bytes. The byte counters use the same measure.
    uint64_t size;
    int32_t label;
};
static_assert(sizeof(KitBlockHeader) == 16, "kit blocks stay 16-byte aligned");

// Runs parallel to g_KitBytesInUse: a label's place here is the place of its counter, so both
// arrays and the loops' bound of 4 must change together.
constexpr MemoryLabel kKitLabels[] = {kMemFMOD, kMemFMODStream, kMemFMODSample, kMemFMODExtraDSP};
std::atomic<uint64_t> g_KitBytesInUse[4];

// An unlisted label is charged to the first counter, so allocation and release still hit the same
// one.
int KitLabelIndex(MemoryLabel label)
{
    for (int i = 0; i < 4; ++i)
        if (kKitLabels[i] == label)
            return i;
    return 0;
}

// A request for 100 bytes takes 116, counts 100 and returns the address 16 bytes in. The size is
// widened before the header is added, so that the sum is not made in the kit's narrower unsigned
// int.
void* KitAlloc(unsigned int size, uint32_t type)
{
    const MemoryLabel label = AudioKitMemoryLabel(type);
    // Without the option to fail, running out is the memory manager's report.
    auto* header = static_cast<KitBlockHeader*>(
        AllocateWithLabel(size_t(size) + sizeof(KitBlockHeader), 16, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (header == nullptr)
        return nullptr;
    header->size = size;
    header->label = label;
    g_KitBytesInUse[KitLabelIndex(label)] += size;
    return header + 1;
}

// The kit's type argument is ignored, because the header tells where the block was charged. The
// label is copied out first, since the header goes away with the block.
void KitFree(void* pointer, uint32_t)
{
    if (pointer == nullptr)
        return;
    KitBlockHeader* header = static_cast<KitBlockHeader*>(pointer) - 1;
    const MemoryLabel label = static_cast<MemoryLabel>(header->label);
    g_KitBytesInUse[KitLabelIndex(label)] -= header->size;
    FreeWithLabel(header, label);
}

// The block keeps its first label even if the kit now names another type. On failure neither the
// header nor the counters are touched, so the old block stays correctly counted. Growing from 100
// to 250 bytes adds 250 and takes off 100.
void* KitRealloc(void* pointer, unsigned int size, uint32_t type)
{
    if (pointer == nullptr)
        return KitAlloc(size, type);
    KitBlockHeader* header = static_cast<KitBlockHeader*>(pointer) - 1;
    const MemoryLabel label = static_cast<MemoryLabel>(header->label);
    // Read before the call, because the old header may be gone once the block has moved.
    const uint64_t oldSize = header->size;
    auto* moved = static_cast<KitBlockHeader*>(
        ReallocateWithLabel(header, size_t(size) + sizeof(KitBlockHeader), 16, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (moved == nullptr)
        return nullptr;
    moved->size = size;
    g_KitBytesInUse[KitLabelIndex(label)] += size;
    g_KitBytesInUse[KitLabelIndex(label)] -= oldSize;
    return moved + 1;
}

AudioPlayerSettingsReader g_PlayerSettingsReader = nullptr;
// A copy of the checked rolloff scale that can be read without the manager. It stands alone and
// announces no other data, so relaxed access is enough.
std::atomic<float> g_MixerRolloffScale{1.0F};
int g_RequestedOutput = kAudioKitOutputAutoDetect;

int AudioKitSystemEvent(AudioKitSystem* system, int type, void* data1, void* data2)
{
    // Raised from the kit's Update, on the main thread.
    if (type == kAudioKitSystemCallbackStreamFileCutShort)
    {
        AudioClip::NoteResourceFileCutShort(static_cast<AudioKitSound*>(data1));
        return kAudioKitOk;
    }
    if (type == kAudioKitSystemCallbackStreamDataDamaged)
    {
        // The second value is a number carried in the pointer itself, not an address to read from.
        AudioClip::NoteStreamDataDamaged(static_cast<AudioKitSound*>(data1),
                                         static_cast<int>(reinterpret_cast<intptr_t>(data2)));
        return kAudioKitOk;
    }
    if (type != kAudioKitSystemCallbackDeviceListChanged || system == nullptr)
        return kAudioKitOk;
    int drivers = 0;
    int result = system->GetNumDrivers(&drivers);
    // With no driver left there is nothing to switch to, and the result handed back is then
    // kAudioKitOk.
    if (result != kAudioKitOk || drivers == 0)
        return result;
    result = system->SetDriver(0);
    if (result != kAudioKitOk)
    {
        ErrorString(FormatString(
            "Default audio device was changed, but the audio system failed to initialize it (%s). This may be because "
            "the audio device that Orvel was started on and the device switched to have different sampling rates or "
            "speaker configurations. To get sound back you can either adjust the sampling rate on the new device (on "
            "Windows using the control panel, on Mac via the Audio MIDI Setup application), switch back to the old "
            "device or restart Orvel.",
            AudioKitResultText(result)));
    }
    return result;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t ClockValue(unsigned int high, unsigned int low)
{
    return (uint64_t(high) << 32) | low;
}

// `base` plus `seconds` of output ticks, held at the clock's end: a delay too
// long for the clock starts never rather than wrapping round to now.
uint64_t ClockAfter(uint64_t base, double seconds, int rate)
{
    constexpr uint64_t kClockEnd = ~uint64_t(0);
    // 1.5 seconds at a rate of 48000 are 72000 ticks. The limit below is 2^64, and the negated
    // comparison also sends a NaN to the clock's end; converting either to an integer would be
    // undefined.
    const double ticks = std::trunc(seconds * rate);
    if (!(ticks < 18446744073709551616.0))
        return kClockEnd;
    const uint64_t offset = static_cast<uint64_t>(ticks);
    return offset > kClockEnd - base ? kClockEnd : base + offset;
}

// The action may unlink the member it is given, but not the one after it, whose node is already
// held.
template<class T, class F>
void ForEach(const ListHead<T>& list, F&& action)
{
    // The next node is taken first: an action may move the member to another list.
    for (ListNode<T>* node = list.First(); node != nullptr;)
    {
        ListNode<T>* next = list.Next(node);
        action(*node->GetOwner());
        node = next;
    }
}

// For walks whose action may log: a script log handler may destroy any
// member there, so the members are taken first and the ones destroyed
// meanwhile are passed over.
template<class T, class F>
void ForEachSurviving(const ListHead<T>& list, F&& action)
{
    ObjectSnapshot<T> members;
    for (ListNode<T>* node = list.First(); node != nullptr; node = list.Next(node))
        members.Add(*node->GetOwner());
    for (size_t i = 0; i < members.Size(); ++i)
    {
        if (T* member = members.LiveAt(i))
            action(*member);
    }
}

// Reaches objects whether or not they are on one of the manager's lists. The collected pointers
// are plain, so the action must not destroy an object still to come; ForEachSurviving is the walk
// for that.
template<class T, class F>
void ForEachLive(F&& action)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(T::kClassID, &objects, true);
    for (Object* object : objects)
        action(*static_cast<T*>(object));
}
} // namespace

MemoryLabel AudioKitMemoryLabel(uint32_t kitMemoryType)
{
    // Just the low 16 bits choose the label, and they are compared as a whole: a combination equal
    // to none of the cases counts as general kit memory.
    switch (kitMemoryType & 0xFFFF)
    {
    case kAudioKitMemoryStreamFile:
    case kAudioKitMemoryStreamDecode: return kMemFMODStream;
    case kAudioKitMemorySampleData: return kMemFMODSample;
    case kAudioKitMemoryDSPBuffer: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}

// Unlike KitLabelIndex, this answers 0 for an unlisted label instead of falling back to the first
// counter.
uint64_t AudioKitBytesInUse(MemoryLabel label)
{
    for (int i = 0; i < 4; ++i)
        if (kKitLabels[i] == label)
            return g_KitBytesInUse[i].load();
    return 0;
}

const char* AudioKitResultText(int result)
{
    // The kit answers "Unknown error." above its table.
    return AudioKitErrorString(result);
}

// Moves a channel's start and end by the same number of ticks, which keeps the length between them
// unless one reaches the clock's end. A delay that cannot be read is passed over and the other is
// still moved.
void ShiftChannelDelays(AudioKitChannel channel, uint64_t ticks)
{
    for (int type : {kAudioKitDelayStart, kAudioKitDelayEnd})
    {
        unsigned int high = 0, low = 0;
        if (channel.GetDelay(type, &high, &low) != kAudioKitOk)
            continue;
        // Joined to 64 bits so that a carry reaches the high half: high 1, low 0xFFFFFFFF moved by
        // 1 tick becomes high 2, low 0. A value of 0 is taken as no delay set and must stay 0.
        const uint64_t at = ClockValue(high, low);
        if (at == 0)
            continue;
        // A start held at the clock's end stays there.
        const uint64_t shifted = at > ~uint64_t(0) - ticks ? ~uint64_t(0) : at + ticks;
        channel.SetDelay(type, static_cast<unsigned int>(shifted >> 32), static_cast<unsigned int>(shifted));
    }
}

// ---- The manager -------------------------------------------------------------------------
AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// Closing comes first because it still needs the kit object. CloseAudioSystem alone keeps that
// object, so that a reload can start it again; it is released here.
AudioManager::~AudioManager()
{
    CloseAudioSystem();
    m_Listeners.Clear();
    m_ReverbZones.Clear();
    if (m_KitSystem != nullptr)
        m_KitSystem->Release();
    m_KitSystem = nullptr;
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioManager, &ProduceObject<AudioManager>, false)

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings are the keys of the stored values and differ in style from one another. A member
    // can be renamed freely, its string cannot without losing touch with stored data.
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    // The last value: no padding follows the byte.
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
}

ORVEL_INSTANTIATE_TRANSFER(AudioManager);

float AudioManager::GetMixerRolloffScale()
{
    return g_MixerRolloffScale.load(std::memory_order_relaxed);
}

void AudioManager::SetPlayerSettingsReader(AudioPlayerSettingsReader reader)
{
    g_PlayerSettingsReader = reader;
}

// Read when the kit object is created. A reload keeps that object, so a later call does not change
// the output.
void AudioManager::SetRequestedOutput(int kitOutput)
{
    g_RequestedOutput = kitOutput;
}

// Records an error without logging it, for callers that report failure through their return value.
// A later success leaves the stored text and code as they are.
void AudioManager::StoreKitError(int result)
{
    m_LastErrorText = AudioKitResultText(result);
    m_LastErrorCode = result;
}

bool AudioManager::CheckKitResult(int result, const char* message)
{
    if (result == kAudioKitOk)
        return true;
    StoreKitError(result);
    ErrorString(std::string(message) + m_LastErrorText);
    return false;
}

// Stops at the first step that fails and returns false. m_KitSystem may be set by then, so a
// non-null pointer does not prove that the output started or that the groups exist.
bool AudioManager::InitAudioSystem()
{
    // Only diagnostic builds of the kit take a debug level: the answer is ignored.
    AudioKitDebugLevel(std::atoi(CommandLineValueOf("fmoddebuglevel").c_str()));

    // Skipped on a reload, which closes the kit object but keeps it. The memory functions are
    // handed over before the system is created, so that its own blocks already carry a
    // KitBlockHeader when KitFree gets them.
    if (m_KitSystem == nullptr)
    {
        if (!CheckKitResult(AudioKitMemoryInitialize(nullptr, 0, &KitAlloc, &KitRealloc, &KitFree, kAudioKitMemoryAll),
                            "FMOD failed to initialize ... "))
            return false;
        AudioKitSystem* system = nullptr;
        if (!CheckKitResult(AudioKitSystemCreate(&system), "FMOD failed to initialize ... "))
            return false;
        m_KitSystem = system;
        if (g_RequestedOutput != kAudioKitOutputAutoDetect)
            m_KitSystem->SetOutput(g_RequestedOutput);
    }
    if (!InitOutput())
        return false;
    if (!CheckKitResult(m_KitSystem->SetStreamBufferSize(64000, 8), "FMOD failed to initialize ... "))
        return false;
    if (!CheckKitResult(m_KitSystem->SetCallback(&AudioKitSystemEvent), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckKitResult(m_KitSystem->Set3DRolloffCallback(&AudioRolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;

    const char* const groupMessage = "FMOD failed to setup channel groups ... ";
    AudioKitChannelGroup* master = nullptr;
    AudioKitChannelGroup* groups[4] = {nullptr, nullptr, nullptr, nullptr};
    const char* const names[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    // After the first failure `built` keeps the remaining calls from running, so one cause logs
    // one error.
    bool built = CheckKitResult(m_KitSystem->GetMasterChannelGroup(&master), groupMessage);
    for (int i = 0; built && i < 4; ++i)
        built = CheckKitResult(m_KitSystem->CreateChannelGroup(names[i], &groups[i]), groupMessage);
    // Master holds FX_IgnoreVol, which holds FX_UseVol, and likewise for the NoFX pair. Filters on
    // FX_IgnoreVol thus process both FX groups, while a volume set on an inner UseVol group leaves
    // sources directly in the outer one alone.
    built = built && CheckKitResult(master->AddGroup(groups[0]), groupMessage) &&
            CheckKitResult(groups[0]->AddGroup(groups[1]), groupMessage) &&
            CheckKitResult(master->AddGroup(groups[2]), groupMessage) &&
            CheckKitResult(groups[2]->AddGroup(groups[3]), groupMessage);
    if (!built)
    {
        // A half-built tree is no tree: sources then get no channels.
        for (AudioKitChannelGroup* group : groups)
            if (group != nullptr)
                group->Release();
        return false;
    }
    // The members are set once the whole tree stands, so other code sees either the full set of
    // groups or null pointers.
    m_MasterGroup = master;
    m_FXIgnoreVolume = groups[0];
    m_FXUseVolume = groups[1];
    m_NoFXIgnoreVolume = groups[2];
    m_NoFXUseVolume = groups[3];
    // Records the mode asked for, not the one InitOutput settled on. AwakeAfterLoad compares it
    // with the setting; with the driver's mode here, a stereo device under a 5.1 setting would
    // cause a reload at each awake.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::InitOutput()
{
    // Output, speaker mode and buffer size are chosen first, because Init at the end starts the
    // kit with them.
    int drivers = 0;
    if (!CheckKitResult(m_KitSystem->GetNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without a device, or a project with audio disabled, still gets a started kit, just
    // on the silent output. Start-up goes on instead of failing.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!CheckKitResult(m_KitSystem->SetOutput(kAudioKitOutputNoSound), "FMOD failed to initialize nosound device ... "))
            return false;
    }

    int driver = 0;
    const char* const capsMessage = "FMOD failed to get driver capabilities ... ";
    if (!CheckKitResult(m_KitSystem->GetDriver(&driver), capsMessage))
        return false;
    int speakerMode = 2;
    if (!CheckKitResult(m_KitSystem->GetDriverCaps(driver, &m_DriverCaps, nullptr, &speakerMode), capsMessage))
        return false;
    m_DriverSpeakerMode = speakerMode;

    // The driver's layout wins when it has fewer speakers, except for 7.1 (mode 7), which is kept.
    const int chosen = m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7 ? m_DriverSpeakerMode
                                                                                                : m_DefaultSpeakerMode;
    // With driver mode 2 and setting 5 this is 2; with driver 5 and setting 2 it is 2 as well;
    // with driver 2 and setting 7 it stays 7, and a refusal by the kit then leads to the stereo
    // fallback.
    m_ActiveSpeakerMode = chosen;
    if (m_KitSystem->SetSpeakerMode(chosen) != kAudioKitOk)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        m_ActiveSpeakerMode = 2;
        if (!CheckKitResult(m_KitSystem->SetSpeakerMode(2), "FMOD failed to set speaker mode ... "))
            return false;
    }

    const bool profiler = HasCommandLineFlag("fmodprofiler");
    const AudioPlayerSettings settings = g_PlayerSettingsReader != nullptr ? g_PlayerSettingsReader() : AudioPlayerSettings();
    // Recording outranks overriding the music for the category, but mixWithOthers looks at
    // overrideMusic alone: with both set the category is 4 and mixing is off.
    m_DriverData.sessionCategory = settings.prepareForRecording ? 4 : settings.overrideMusic ? 2 : 1;
    m_DriverData.forceSpeakerOutput = 0;
    m_DriverData.mixWithOthers = settings.overrideMusic ? 0 : 1;

    // A size of 0 leaves the kit's own default in place.
    if (m_DSPBufferSize != 0)
    {
        const int result = m_KitSystem->SetDSPBufferSize(static_cast<unsigned int>(m_DSPBufferSize), 4);
        // A length the kit refuses is a setting out of range, not a kit that
        // cannot start: the kit keeps its default length and the start goes
        // on, rather than leaving the game without sound for the whole run.
        // Any other failure ends the start-up as every step's does.
        if (result == kAudioKitErrInvalidParam)
            WarningStringObject(FormatString("The DSP buffer size %d of the audio settings is refused by the audio kit (%s): "
                                             "its default size is used instead.",
                                             m_DSPBufferSize, AudioKitErrorString(result)),
                                GetInstanceID());
        else if (!CheckKitResult(result, "FMOD failed to set DSP Buffer size ... "))
            return false;
    }
    return CheckKitResult(m_KitSystem->Init(100, profiler ? uint32_t(kAudioKitInitProfiler) : 0u, &m_DriverData), "FMOD failed to initialize ... ");
}

void AudioManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Runs again whenever the settings are loaded anew; the kit is started the first time and the
    // values below are applied each time. Without a kit object there is nothing to apply them to.
    if (m_KitSystem == nullptr)
    {
        InitAudioSystem();
        m_IsPaused = false;
        if (m_KitSystem == nullptr)
            return;
    }
    // A speaker mode is fixed when the kit starts, so a changed setting needs the full close and
    // restart.
    if (m_DefaultSpeakerMode != m_ActiveSpeakerMode)
    {
        ReloadAudioSystem();
        if (m_KitSystem == nullptr)
            return;
    }
    // Comes after a possible reload, because the groups are then new and have lost the volume set
    // on the old ones.
    ApplyVolume();
    // A NaN scale would turn every logarithmic gain past the min distance
    // into a NaN, which the kit mixes as silence.
    if (std::isnan(m_RolloffScale))
    {
        ErrorStringObject("The audio manager's rolloff scale is not a number: 1 is used instead.", GetInstanceID());
        m_RolloffScale = 1.0F;
    }
    // The kit refuses the whole 3D settings call for an infinite or negative
    // scale, and a negative one would lift every logarithmic gain to 1.
    else if (m_RolloffScale < 0 || std::isinf(m_RolloffScale))
    {
        ErrorStringObject("The audio manager's rolloff scale is not a finite number of 0 or more: 1 is used instead.",
                          GetInstanceID());
        m_RolloffScale = 1.0F;
    }
    g_MixerRolloffScale.store(m_RolloffScale, std::memory_order_relaxed);
    // The kit refuses the whole 3D settings call for such a factor, which
    // would drop the rolloff scale along with it.
    if (!(m_DopplerFactor >= 0) || !std::isfinite(m_DopplerFactor))
    {
        ErrorStringObject("The audio manager's doppler factor is not a finite number of 0 or more: 1 is used instead.",
                          GetInstanceID());
        m_DopplerFactor = 1.0F;
    }
    // Scale and factor travel in one call, which is why both are checked before it.
    m_KitSystem->Set3DSettings(m_DopplerFactor, 1.0F, m_RolloffScale);
}

void AudioManager::SetVolume(float volume)
{
    m_Volume = volume;
    ApplyVolume();
}

// m_Volume keeps the value as set and m_CurrentVolume the one in use: 2.5 stays 2.5 in the first
// and gives the groups 1. Missing groups are skipped, so a volume can be set before the kit runs.
void AudioManager::ApplyVolume()
{
    // Must come before the clamp, which hands a NaN through unchanged because its comparisons are
    // false.
    if (std::isnan(m_Volume))
    {
        ErrorStringObject("The audio manager's volume is not a number: 1 is used instead.", GetInstanceID());
        m_Volume = 1.0F;
    }
    // The kit refuses a group volume outside 0 to 1, which would leave the
    // groups at their last volume (full at start) rather than at its limit.
    m_CurrentVolume = std::clamp(m_Volume, 0.0F, 1.0F);
    if (m_FXUseVolume != nullptr)
        m_FXUseVolume->SetVolume(m_CurrentVolume);
    if (m_NoFXUseVolume != nullptr)
        m_NoFXUseVolume->SetVolume(m_CurrentVolume);
}

// The loop goes over the addresses of the members so that each pointer is cleared along with its
// group. A second call then finds nulls and does nothing.
void AudioManager::ReleaseChannelGroups()
{
    for (AudioKitChannelGroup** group : {&m_FXIgnoreVolume, &m_NoFXIgnoreVolume, &m_FXUseVolume, &m_NoFXUseVolume})
    {
        if (*group != nullptr)
            (*group)->Release();
        *group = nullptr;
    }
    // Dropped without a release: the master group was obtained from the kit, not created here.
    m_MasterGroup = nullptr;
}

// Takes down what was made from the kit before closing it, while the kit object itself stays for
// the next start. Units, groups and sounds must go before Close, since they belong to the running
// system.
void AudioManager::CloseAudioSystem()
{
    if (m_KitSystem != nullptr)
    {
        // Sources first: their channels run through the groups.
        ForEachLive<AudioSource>([](AudioSource& source) { source.Cleanup(); });
        // Unlinks the playback clients still listed after the sources' cleanup, including ones
        // that are not an AudioSource.
        ForEach(m_PlayingSources, [](AudioPlaybackClient& source) { source.m_PlayingNode.RemoveFromList(); });
        ForEach(m_PausedSources, [](AudioPlaybackClient& source) { source.m_PlayingNode.RemoveFromList(); });
        ForEachLive<AudioListener>([](AudioListener& listener) { listener.ReleaseFilters(); });
        // Any filter left (one beside neither a source nor a listener) must
        // not keep a unit of the closed system.
        ForEachLive<AudioFilter>([](AudioFilter& filter) { filter.ReleaseDSP(); });
        ForEachLive<AudioReverbZone>([](AudioReverbZone& zone) { zone.ReleaseReverb(); });
        // Script filters are reached through their behaviours. The cast of a null pointer gives
        // null, so a behaviour without a filter is skipped by the same test.
        ForEachLive<DurnexBehaviour>([](DurnexBehaviour& behaviour) {
            if (auto* filter = dynamic_cast<AudioCustomFilter*>(behaviour.GetAudioFilter()))
                filter->ReleaseDSP();
        });
        ReleaseChannelGroups();
        AudioClip::ReleaseAllSounds();
        m_KitSystem->Close();
    }
    // Built with the system just closed, so it goes too; GetScriptBuffers makes a new one on
    // demand.
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
}

// Also the way a changed speaker mode takes effect. Clips and script filter units are dealt with
// before the sources awake, and the listeners' filters follow once the new groups exist to carry
// them.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitAudioSystem();
    AudioClip::ReloadAllAfterRestart();
    ForEachLive<DurnexBehaviour>([](DurnexBehaviour& behaviour) {
        if (behaviour.GetAudioFilter() != nullptr)
        {
            // A new unit knows nothing of its behaviour's state, so a disabled one has to be
            // bypassed again.
            if (AudioKitDSP* dsp = behaviour.GetOrCreateAudioFilterDSP())
                dsp->SetBypass(!behaviour.GetEnabled());
        }
    });
    ForEachLive<AudioSource>([](AudioSource& source) { source.AwakeAfterLoad(static_cast<AwakeMode>(0)); });
    // A refused filter unit logs.
    ForEachSurviving(m_Listeners, [](AudioListener& listener) { listener.ApplyFilters(); });
    ForEach(m_ReverbZones, [](AudioReverbZone& zone) { zone.CreateReverb(); });
}

void AudioManager::AddListener(ListNode<AudioListener>& node)
{
    m_Listeners.PushBack(node);
}

void AudioManager::RemoveListener(ListNode<AudioListener>& node)
{
    node.RemoveFromList();
}

// The listener added last wins. When it is removed, the one added before it takes over; with none
// registered the result is null.
AudioListener* AudioManager::GetActiveListener() const
{
    ListNode<AudioListener>* last = m_Listeners.Last();
    return last != nullptr ? last->GetOwner() : nullptr;
}

void AudioManager::AddReverbZone(ListNode<AudioReverbZone>& node)
{
    m_ReverbZones.PushBack(node);
}

void AudioManager::RemoveReverbZone(ListNode<AudioReverbZone>& node)
{
    node.RemoveFromList();
}

// Walks the list and compares addresses. A source that is paused through the manager, or merely
// scheduled, gives false.
bool AudioManager::IsSourcePlayingListed(const AudioPlaybackClient& source) const
{
    for (ListNode<AudioPlaybackClient>* node = m_PlayingSources.First(); node != nullptr; node = m_PlayingSources.Next(node))
        if (node->GetOwner() == &source)
            return true;
    return false;
}

// Made on first use and owned by the manager. CloseAudioSystem deletes it, so the reference must
// not be kept across a reload.
ScriptAudioBuffers& AudioManager::GetScriptBuffers()
{
    if (m_ScriptBuffers == nullptr)
        m_ScriptBuffers = new ScriptAudioBuffers(m_KitSystem);
    return *m_ScriptBuffers;
}

// The mode decides whether nameOrData is a path, memory or user data, and just a path is
// converted. Failure gives null with the error stored, not logged. `info` is changed in place, so
// afterwards its suggestedType names the decoder tried last.
AudioKitSound* AudioManager::CreateSound(const char* nameOrData, AudioKitCreateSoundInfo* info, uint32_t mode,
                                         bool useHardware, AudioClip*)
{
    if (m_KitSystem == nullptr)
        return nullptr;
    // Declared outside the block because nameOrData points into it until the last CreateSound
    // call, the retry included.
    std::vector<UTF16> widePath;
    const uint32_t kNotAPath = kAudioKitModeOpenMemoryPoint | kAudioKitModeUnicodeName | kAudioKitModeOpenMemory | kAudioKitModeOpenUser;
    if ((mode & kNotAPath) == 0 && nameOrData != nullptr)
    {
        // Paths go to the kit as UTF-16 so that any file name opens.
        const size_t length = std::strlen(nameOrData);
        // UTF-16 needs no more units than UTF-8 has bytes, so this is large enough. "a.ogg" gets 7
        // units, is cut to the 5 written and then ends in two zeros.
        widePath.resize(length + 2);
        size_t units = 0;
        Utf8ToUtf16(nameOrData, length, widePath.data(), units);
        widePath.resize(units);
        widePath.push_back(0);
        widePath.push_back(0);
        nameOrData = reinterpret_cast<const char*>(widePath.data());
        mode |= kAudioKitModeUnicodeName;
    }
    if ((mode & kAudioKitModeCreateStream) && info != nullptr)
    {
        // Streamed MPEG goes through the platform's decoder when there is one.
        if (info->suggestedType == kAudioKitSoundTypeMPEG)
            info->suggestedType = kAudioKitSoundTypeAudioQueue;
        info->audioQueuePolicy = useHardware ? 0 : 1;
    }
    AudioKitSound* sound = nullptr;
    int result = m_KitSystem->CreateSound(nameOrData, mode, info, &sound);
    // Retries with the kit's own MPEG decoder, and just for a format error: a missing file, for
    // example, would fail the same way twice. If the retry fails, its result is the one stored.
    if (result == kAudioKitErrFormat && info != nullptr && info->suggestedType == kAudioKitSoundTypeAudioQueue)
    {
        info->suggestedType = kAudioKitSoundTypeMPEG;
        result = m_KitSystem->CreateSound(nameOrData, mode, info, &sound);
    }
    if (result != kAudioKitOk)
    {
        StoreKitError(result);
        return nullptr;
    }
    // Looping is off on the returned sound even when the mode asked for it, so a caller that wants
    // a loop sets it afterwards.
    sound->SetMode(kAudioKitModeLoopOff);
    return sound;
}

// Describes a sound whose bytes come through the download's file functions. The kit may call these
// for as long as the sound is open, so the download must outlive it. Fields not set here stay 0
// from the memset.
AudioKitCreateSoundInfo AudioDownloadCreateInfo(AudioDownload* download, int type, int format, int frequency, int channels)
{
    AudioKitCreateSoundInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(AudioKitCreateSoundInfo);
    info.defaultFrequency = frequency;
    info.format = format;
    info.channels = channels;
    info.decodeBufferSize = 16384;
    info.suggestedType = type;
    info.userData = download;
    info.fileOpen = &DownloadFileOpen;
    info.fileClose = &DownloadFileClose;
    info.fileRead = &DownloadFileRead;
    info.fileSeek = &DownloadFileSeek;
    return info;
}

// Streaming outranks compression: with `stream` set, `compressed` has no effect. An unstreamed,
// compressed MPEG gets the tag search, the compressed sample and the accurate time flags.
uint32_t AudioDownloadKitMode(bool is3D, int type, bool stream, bool compressed)
{
    uint32_t mode = kAudioKitModeSoftware | (is3D ? kAudioKitMode3D : kAudioKitMode2D) | kAudioKitModeLoopNormal |
                    kAudioKitMode3DCustomRolloff |
                    (type == kAudioKitSoundTypeMPEG ? kAudioKitModeMpegSearch : kAudioKitModeIgnoreTags);
    if (type == kAudioKitSoundTypeRaw)
        mode |= kAudioKitModeOpenRaw;
    if (stream)
        mode |= kAudioKitModeCreateStream;
    else
    {
        mode |= compressed ? kAudioKitModeCreateCompressedSample : kAudioKitModeCreateSample;
        if (type == kAudioKitSoundTypeMPEG)
            mode |= kAudioKitModeAccurateTime;
    }
    return mode;
}

// Calls the kit directly because the name argument is the download's address, not text. The mode
// carries none of the flags by which CreateSound tells data from a path, so that method would try
// to convert the object as a file name.
AudioKitSound* AudioManager::CreateSoundFromDownload(AudioDownload* download, bool is3D, int type, int format, int frequency,
                                                     int channels, bool stream, bool compressed)
{
    if (m_KitSystem == nullptr)
        return nullptr;
    AudioKitCreateSoundInfo info = AudioDownloadCreateInfo(download, type, format, frequency, channels);
    const uint32_t mode = AudioDownloadKitMode(is3D, type, stream, compressed);
    AudioKitSound* sound = nullptr;
    const int result = m_KitSystem->CreateSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    if (result != kAudioKitOk)
    {
        StoreKitError(result);
        return nullptr;
    }
    sound->SetMode(kAudioKitModeLoopOff);
    return sound;
}

// A sound started during a global pause begins paused, whatever the caller asked for. On failure
// the caller gets a fresh, empty channel instead of one the kit may have partly filled.
AudioKitChannel AudioManager::PlaySound(AudioKitSound* sound, bool paused)
{
    AudioKitChannel channel;
    if (m_KitSystem == nullptr || sound == nullptr)
        return channel;
    const int result = m_KitSystem->PlaySound(-1, sound, paused || m_IsPaused, &channel);
    if (result != kAudioKitOk)
    {
        StoreKitError(result);
        return AudioKitChannel();
    }
    return channel;
}

void AudioManager::SetListenerAttributes(const AudioKitVector& position, const AudioKitVector& velocity,
                                         const AudioKitVector& forward, const AudioKitVector& up)
{
    if (m_KitSystem != nullptr)
        m_KitSystem->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// Without a kit the clock reads 0. The halves start at 0 because the result of the call is not
// looked at.
uint64_t AudioManager::GetDSPClock() const
{
    if (m_KitSystem == nullptr)
        return 0;
    unsigned int high = 0, low = 0;
    m_KitSystem->GetDSPClock(&high, &low);
    return ClockValue(high, low);
}

// Repeated calls with the same state must do nothing: a second pause would move the start clock
// forward, and a second resume would count the same pause twice.
void AudioManager::SetPause(bool paused)
{
    if (paused == m_IsPaused)
        return;
    // Set before the sources are touched, because PlaySound reads it: on resume, a channel started
    // by Play would otherwise begin paused again.
    m_IsPaused = paused;
    if (paused)
    {
        m_PauseStartClock = GetDSPClock();
        ForEach(m_PlayingSources, [this](AudioPlaybackClient& source) {
            if (source.IsPlaying())
            {
                // Just the sources that are playing change lists; the others stay listed as
                // playing. One-shots are paused for both kinds.
                source.Pause();
                m_PausedSources.PushBack(source.m_PlayingNode);
            }
            source.PauseOneShots();
        });
        return;
    }
    const uint64_t now = GetDSPClock();
    // A pause from tick 480000 to tick 720000 adds 240000 to the total. If the clock now lies
    // behind the start, as it can after a restart, the pause counts as 0 instead of wrapping to a
    // huge number.
    const uint64_t elapsed = now > m_PauseStartClock ? now - m_PauseStartClock : 0;
    m_PausedClockTotal += elapsed;
    ForEach(m_PausedSources, [this, elapsed](AudioPlaybackClient& source) {
        // Play moves it back to the playing list through AddSource.
        m_PlayingSources.PushBack(source.m_PlayingNode);
        source.Play(0);
        if (source.m_HasScheduledStart || source.m_HasScheduledEnd)
            source.ShiftSchedule(elapsed);
    });
    // Runs after the loop above so that the sources just moved back get their one-shots resumed as
    // well.
    ForEach(m_PlayingSources, [](AudioPlaybackClient& source) { source.ResumeOneShots(); });
}

// One node serves both lists, so a source is on at most one of them and adding it here takes it
// off the other.
void AudioManager::AddSource(AudioPlaybackClient& source, bool paused)
{
    if (paused)
        m_PausedSources.PushBack(source.m_PlayingNode);
    else
        m_PlayingSources.PushBack(source.m_PlayingNode);
}

// The scheduled node is separate from the playing one, so both have to be unlinked; otherwise a
// removed source would still be started by the next Update.
void AudioManager::RemoveSource(AudioPlaybackClient& source)
{
    source.m_PlayingNode.RemoveFromList();
    source.m_ScheduledNode.RemoveFromList();
}

// Nothing starts yet: the source waits for ProcessScheduledSources. Scheduling it again replaces
// the delay and moves it to the end of the queue instead of queuing it twice.
void AudioManager::ScheduleSource(AudioPlaybackClient& source, double delay)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_ScheduledDelay = delay;
    m_ScheduledSources.PushBack(source.m_ScheduledNode);
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole queue, so that sources scheduled together with the same negative
    // delay start on the same tick.
    const uint64_t now = GetDSPClock();
    ForEach(m_ScheduledSources, [this, now](AudioPlaybackClient& source) {
        AudioKitChannel channel = source.GetMainChannel();
        // A NaN delay is no time at all: the source starts now.
        if (source.m_ScheduledDelay != 0 && !std::isnan(source.m_ScheduledDelay))
        {
            // The preset rate serves if the kit does not fill in its own. At 48000 with 96000
            // ticks spent paused, a delay of 3 gives tick 240000, and a delay of -0.5 gives 24000
            // ticks after now.
            int rate = kAudioKitSampleRate;
            m_KitSystem->GetSoftwareFormat(&rate, nullptr, nullptr);
            const double delay = source.m_ScheduledDelay;
            // A positive delay is a time on the unpaused clock, a negative one counts from now.
            const uint64_t start =
                delay > 0 ? ClockAfter(m_PausedClockTotal, delay, rate) : ClockAfter(now, -delay, rate);
            channel.SetDelay(kAudioKitDelayStart, static_cast<unsigned int>(start >> 32), static_cast<unsigned int>(start));
            source.m_HasScheduledStart = true;
        }
        const bool paused = source.IsPausedBySource() || (m_IsPaused && !source.IgnoresListenerPause());
        // Comes after SetDelay, since a channel let go first could sound before its start time. A
        // source that ignores the listener pause is held back by its own pause alone.
        channel.SetPaused(paused);
        AddSource(source, paused);
        source.m_ScheduledNode.RemoveFromList();
    });
}

// The order matters. Scheduled sources join the playing list first and so get their update in this
// same frame; listeners go before sources, which measure their distance to the listener's
// position; the kit goes last, so that it takes in the changes of this frame and raises its system
// events after them.
void AudioManager::Update()
{
    if (m_KitSystem == nullptr)
        return;
    ProcessScheduledSources();
    ForEach(m_Listeners, [](AudioListener& listener) { listener.Update(); });
    ForEach(m_PlayingSources, [](AudioPlaybackClient& source) { source.Update(); });
    ForEach(m_ReverbZones, [](AudioReverbZone& zone) { zone.Update(); });
    m_KitSystem->Update();
}

// The kit's own Update is left to the frame update.
void AudioManager::FixedUpdate()
{
    if (m_KitSystem == nullptr)
        return;
    ForEach(m_Listeners, [](AudioListener& listener) { listener.FixedUpdate(); });
    ForEach(m_PlayingSources, [](AudioPlaybackClient& source) { source.FixedUpdate(); });
}

// Gives 1 when the game object or one of its ancestors carries a rigid body, and 2 otherwise. The
// parents count because a body on one of them moves the child too: a source on a car's door gets 1
// from the body on the car.
int AudioManager::SelectUpdateStep(const GameObject& gameObject)
{
    const ClassID kRigidbodyClassID = 54;
    for (const Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        const GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->FindComponent(kRigidbodyClassID) != nullptr)
            return 1;
    }
    // A game object without a Transform is looked at alone.
    if (gameObject.GetTransform() == nullptr && gameObject.FindComponent(kRigidbodyClassID) != nullptr)
        return 1;
    return 2;
}

// The slot holds a plain Object, so the class is checked before the cast. Callers must expect null
// for an empty slot or an object of another class.
AudioManager* GetAudioManager()
{
    Object* manager = ManagerSlotAt(kAudioManagerSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), AudioManager::kClassID))
        return nullptr;
    return static_cast<AudioManager*>(manager);
}

// Makes the same checks but reads the slot through ManagerSlotAtUntyped.
AudioManager* GetAudioManagerIfPresent()
{
    Object* manager = ManagerSlotAtUntyped(kAudioManagerSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), AudioManager::kClassID))
        return nullptr;
    return static_cast<AudioManager*>(manager);
}
