#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Containers.h"

class AudioClip;
class AudioDownload;
class AudioListener;
class AudioReverbZone;
class GameObject;
class ScriptAudioBuffers;

// What the manager drives of a playing source: its main channel, its pause
// and schedule, and its per-frame and per-step work. The manager keeps the
// sources in intrusive lists through the two nodes; a destroyed source
// leaves them by itself.
class AudioPlaybackClient
{
public:
    AudioPlaybackClient() : m_PlayingNode(this), m_ScheduledNode(this) {}
    virtual ~AudioPlaybackClient() = default;
    AudioPlaybackClient(const AudioPlaybackClient&) = delete;
    AudioPlaybackClient& operator=(const AudioPlaybackClient&) = delete;

    virtual AudioKitChannel GetMainChannel() const = 0;
    // The source's own pause (it stays paused whatever the manager does).
    virtual bool IsPausedBySource() const = 0;
    // A source that plays on through the global pause.
    virtual bool IgnoresListenerPause() const = 0;
    virtual bool IsPlaying() = 0;
    virtual void Pause() = 0;
    // With delay 0 an existing channel resumes.
    virtual void Play(double delay) = 0;
    // Moves a pending scheduled start and end later by `ticks` DSP-clock ticks.
    virtual void ShiftSchedule(uint64_t ticks) = 0;
    virtual void PauseOneShots() = 0;
    virtual void ResumeOneShots() = 0;
    virtual void Update() {}
    virtual void FixedUpdate() {}

    // The start delay handed to AudioManager::ScheduleSource (seconds; > 0
    // absolute on the unpaused DSP clock, < 0 relative to now).
    double m_ScheduledDelay = 0;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;

private:
    friend class AudioManager;
    ListNode<AudioPlaybackClient> m_PlayingNode;
    ListNode<AudioPlaybackClient> m_ScheduledNode;
};

// Adds `ticks` to the channel's scheduled start and end delays that are set.
void ShiftChannelDelays(AudioKitChannel channel, uint64_t ticks);

// What the audio start-up reads of the player settings (installed by the
// module that owns them; both false without it).
struct AudioPlayerSettings
{
    bool prepareForRecording = false;  // "Prepare IOS For Recording"
    bool overrideMusic = false;        // "Override IPod Music"
};
using AudioPlayerSettingsReader = AudioPlayerSettings (*)();

// The record handed to the kit's Init for the platform output.
struct AudioOutputDriverData
{
    int32_t sessionCategory = 1;
    uint8_t forceSpeakerOutput = 0;
    uint8_t mixWithOthers = 1;
};

// The memory label the kit's allocations of a memory type are charged to.
MemoryLabel AudioKitMemoryLabel(uint32_t kitMemoryType);
// Bytes the kit holds under one of its four labels (kMemFMOD...).
uint64_t AudioKitBytesInUse(MemoryLabel label);

// The kit's creation record and mode for a sound read from a download
// through the download file callbacks (the name argument is the download).
AudioKitCreateSoundInfo AudioDownloadCreateInfo(AudioDownload* download, int type, int format, int frequency, int channels);
uint32_t AudioDownloadKitMode(bool is3D, int type, bool stream, bool compressed);

// The kit's text for a result code.
const char* AudioKitResultText(int result);

// The global audio manager: owns the audio kit for the whole process, builds
// the four channel groups every sound is routed through, applies the global
// volume, pause and 3D settings, and keeps the playing, paused and
// scheduled sources. Main thread only.
class AudioManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;

    // The player settings reader the start-up uses (null: both off).
    static void SetPlayerSettingsReader(AudioPlayerSettingsReader reader);
    // The kit output a new kit system asks for before its output is set up
    // (auto-detect by default; the capture sink for headless runs).
    static void SetRequestedOutput(int kitOutput);

    bool InitAudioSystem();
    bool InitOutput();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    // True for 0; otherwise keeps the kit text and code as the last error
    // and logs the message followed directly by the kit text.
    bool CheckKitResult(int result, const char* message);

    AudioKitSound* CreateSound(const char* nameOrData, AudioKitCreateSoundInfo* info, uint32_t mode, bool useHardware,
                               AudioClip* clip);
    AudioKitSound* CreateSoundFromDownload(AudioDownload* download, bool is3D, int type, int format, int frequency,
                                           int channels, bool stream, bool compressed);
    // A channel (null on failure), paused when asked or when all audio is.
    AudioKitChannel PlaySound(AudioKitSound* sound, bool paused);

    void SetListenerAttributes(const AudioKitVector& position, const AudioKitVector& velocity,
                               const AudioKitVector& forward, const AudioKitVector& up);

    void SetPause(bool paused);
    bool IsPaused() const { return m_IsPaused; }
    void Update();
    void FixedUpdate();

    void AddSource(AudioPlaybackClient& source, bool paused);
    void RemoveSource(AudioPlaybackClient& source);
    // Listeners and reverb zones while enabled; the most recently added
    // listener is the active one.
    void AddListener(ListNode<AudioListener>& node);
    void RemoveListener(ListNode<AudioListener>& node);
    AudioListener* GetActiveListener() const;
    void AddReverbZone(ListNode<AudioReverbZone>& node);
    void RemoveReverbZone(ListNode<AudioReverbZone>& node);
    size_t CountPlayingSources() const { return m_PlayingSources.Count(); }
    size_t CountPausedSources() const { return m_PausedSources.Count(); }
    bool IsSourcePlayingListed(const AudioPlaybackClient& source) const;
    // The managed float array the script filters share, made on first use.
    ScriptAudioBuffers& GetScriptBuffers();
    void ScheduleSource(AudioPlaybackClient& source, double delay);
    void ProcessScheduledSources();

    // 1 when the object or one of its ancestors has a rigid body (its 3D
    // attributes then follow the fixed step), else 2 (per frame).
    static int SelectUpdateStep(const GameObject& gameObject);

    // The output's DSP clock (0 without a kit system).
    uint64_t GetDSPClock() const;
    uint64_t GetPausedClockTotal() const { return m_PausedClockTotal; }

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetRolloffScale() const { return m_RolloffScale; }
    // The rolloff scale as the kit's mixer thread reads it: set with the kit's
    // 3D settings, readable without touching the manager.
    static float GetMixerRolloffScale();
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int32_t GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetDefaultSpeakerMode(int32_t mode) { m_DefaultSpeakerMode = mode; }
    int32_t GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    int32_t GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    bool IsAudioDisabled() const { return m_DisableAudio; }

    AudioKitSystem* GetKitSystem() const { return m_KitSystem; }
    AudioKitChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    AudioKitChannelGroup* GetFXIgnoreVolumeGroup() const { return m_FXIgnoreVolume; }
    AudioKitChannelGroup* GetFXUseVolumeGroup() const { return m_FXUseVolume; }
    AudioKitChannelGroup* GetNoFXIgnoreVolumeGroup() const { return m_NoFXIgnoreVolume; }
    AudioKitChannelGroup* GetNoFXUseVolumeGroup() const { return m_NoFXUseVolume; }
    const AudioOutputDriverData& GetDriverData() const { return m_DriverData; }

    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

private:
    void StoreKitError(int result);
    void ReleaseChannelGroups();
    // The global volume, brought into the kit's range, to the two groups that follow it.
    void ApplyVolume();

    float m_Volume = 1.0F;
    float m_CurrentVolume = 1.0F;
    float m_RolloffScale = 1.0F;
    bool m_IsPaused = false;
    ListHead<AudioPlaybackClient> m_PlayingSources;
    ListHead<AudioPlaybackClient> m_PausedSources;
    ListHead<AudioListener> m_Listeners;
    ListHead<AudioPlaybackClient> m_ScheduledSources;
    ListHead<AudioReverbZone> m_ReverbZones;
    float m_SpeedOfSound = 347.0F;
    float m_DopplerFactor = 1.0F;
    AudioKitSystem* m_KitSystem = nullptr;
    AudioKitChannelGroup* m_MasterGroup = nullptr;
    AudioKitChannelGroup* m_FXIgnoreVolume = nullptr;
    AudioKitChannelGroup* m_FXUseVolume = nullptr;
    AudioKitChannelGroup* m_NoFXIgnoreVolume = nullptr;
    AudioKitChannelGroup* m_NoFXUseVolume = nullptr;
    int32_t m_DefaultSpeakerMode = 2;
    int32_t m_ActiveSpeakerMode = 2;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 2;
    int32_t m_DSPBufferSize = 0;
    std::string m_LastErrorText;
    int m_LastErrorCode = 0;
    ScriptAudioBuffers* m_ScriptBuffers = nullptr;
    uint64_t m_PausedClockTotal = 0;
    uint64_t m_PauseStartClock = 0;
    bool m_DisableAudio = false;
    // Handed to the kit's Init, which may keep the address.
    AudioOutputDriverData m_DriverData;
};

// The manager in slot 3 (loaded on demand), or null.
AudioManager* GetAudioManager();
// The manager in slot 3 only when it is already there.
AudioManager* GetAudioManagerIfPresent();
