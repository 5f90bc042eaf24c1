#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class AudioClip;
class AudioSource;
class AudioCustomFilter;
struct MessageData;

// One extra clip played by PlayOneShot on a channel of its own.
struct OneShotChannel
{
    AudioKitChannel channel;
    AudioClip* clip = nullptr;
    float volumeScale = 1.0F;
    AudioSource* source = nullptr;
};

// The rolloff curve as the mixer thread reads it: an immutable copy made on
// the main thread whenever the curve changes. Evaluation moves the curve's
// cache, so the copy has a lock of its own.
struct RolloffCurveSnapshot
{
    explicit RolloffCurveSnapshot(const AnimationCurve& source) : curve(source) {}
    float Evaluate(float t) const;

    mutable AnimationCurve curve;
    mutable std::mutex evaluationLock;
};

// The component that makes sound: its clip on one main kit channel, extra
// clips on one-shot channels, or the first script filter of its game object
// as a sound of its own. Its channels run through a private "Dry Group" and
// "Wet Group" (its filter chain) into one of the manager's four groups, and
// every frame (or fixed step under a rigid body) it hands the kit its place
// and evaluates its distance curves. Main thread, except RolloffGain, which
// the kit's mixer thread calls: what it reads is kept atomic or snapshotted.
class AudioSource : public AudioBehaviour, public AudioPlaybackClient
{
    ORVEL_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void RegisterClass();
    static void InitializeClass();
    static void RegisterClassCallbacks();

    // Layout version 3: the clip, play on awake, volume, pitch, loop, mute,
    // priority, doppler, distances, pan, rolloff mode, the three bypass flags
    // and the rolloff, pan level and spread curves.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    // Per frame (Update) or per fixed step (FixedUpdate), by the update step.
    void Update() override;
    void FixedUpdate() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // ---- Playback ----
    // Delay in seconds: 0 now, > 0 on the unpaused DSP clock, < 0 from now.
    void Play(double delay) override;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Pause() override;
    void Stop(bool stopOneShots);
    void StopChannel(AudioKitChannel channel);
    bool IsPlaying() override;
    void ShiftSchedule(uint64_t ticks) override;
    void PauseOneShots() override;
    void ResumeOneShots() override;
    AudioKitChannel GetMainChannel() const override { return m_Channel; }
    bool IsPausedBySource() const override { return m_Paused; }
    bool IgnoresListenerPause() const override { return m_IgnoreListenerPause; }

    // ---- Settings (each applied to the main and every one-shot channel) ----
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const;
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance.load(std::memory_order_relaxed); }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance.load(std::memory_order_relaxed); }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetRolloffMode(int mode);
    int GetRolloffMode() const { return m_RolloffMode.load(std::memory_order_relaxed); }
    void SetInsideConeAngle(float angle);
    void SetOutsideConeAngle(float angle);
    void SetOutsideConeVolume(float volume);
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }

    // The curves; after changing the rolloff curve call RolloffCurveChanged.
    AnimationCurve& GetRolloffCurve() { return m_RolloffCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCurve; }
    void RolloffCurveChanged();

    // ---- Routing and filters ----
    // Both false when a script log handler destroyed the source at a refused
    // value or a refusal of the kit.
    bool ApplyProperties();
    bool SetupGroups();
    // False when a script log handler destroyed the source at a refusal of the kit.
    bool ApplyFilters();
    // The filter units of the game object's components in component order:
    // built-in filters and script filters (made when `create`). Whether any;
    // false, with none, when a script log handler destroyed the source at a
    // refusal of the kit.
    bool CollectFilterDSPs(std::vector<AudioKitDSP*>& units, bool create);
    void ReleaseGroups();
    // The audio system's shutdown: channels, filter units and groups go.
    void Cleanup();
    AudioKitChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKitChannelGroup* GetWetGroup() const { return m_WetGroup; }
    // The group the dry group (or the wet group) feeds by the routing flags.
    AudioKitChannelGroup* TargetGroup() const;

    // ---- 3D ----
    // The distance gain in [0, 1] for the listener distance (any thread).
    float RolloffGain(float distance) const;
    void UpdateChannels();
    bool Update3D(AudioKitChannel channel, OneShotChannel* oneShot);
    // The body's velocity from the 3D physics module under a rigid body, else `measured`.
    Vector3f RigidbodyVelocityOr(const Vector3f& measured) const;
    int GetUpdateStep();

    const std::vector<OneShotChannel*>& GetOneShots() const { return m_OneShots; }
    AudioKitDSP* GetPlayedDSP() const { return m_PlayedDSP; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

private:
    static void DidAddComponentHandler(Object* receiver, int messageId, MessageData& data);
    template<class F>
    void ForEachChannel(F&& action);
    void FreeOneShot(OneShotChannel* record);
    // Gives the script filter unit played as the main sound back to its filter.
    void ReleasePlayedDSP();
    void StopFilterUnits();
    bool IsActiveAndEnabledForPlay() const;
    void ApplyPitchToChannel(AudioKitChannel channel);
    void ApplyDistancesToChannels();
    void ApplyConeToChannels();

    AnimationCurve m_PanLevelCurve;
    AnimationCurve m_SpreadCurve;
    AnimationCurve m_RolloffCurve;
    float m_InsideConeAngle = 360.0F;
    float m_OutsideConeAngle = 360.0F;
    float m_OutsideConeVolume = 1.0F;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0F;
    // Read by the mixer thread's rolloff callback.
    std::atomic<float> m_MinDistance{1.0F};
    std::atomic<float> m_MaxDistance{500.0F};
    float m_Pan = 0;
    float m_Pitch = 1.0F;
    float m_Volume = 1.0F;
    std::atomic<int32_t> m_RolloffMode{kRolloffLogarithmic};
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    std::vector<OneShotChannel*> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    AudioKitChannel m_Channel;
    AudioKitChannelGroup* m_DryGroup = nullptr;
    AudioKitChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    int32_t m_UpdateStep = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int32_t m_StartSample = 0;
    bool m_Paused = true;
    AudioKitDSP* m_PlayedDSP = nullptr;
    // The rolloff curve as the mixer thread sees it.
    std::shared_ptr<const RolloffCurveSnapshot> m_RolloffSnapshot;
};

// The source behind a kit channel (main or one-shot), or null.
AudioSource* ChannelToSource(AudioKitChannel channel);
// The kit's rolloff callback: the channel's source's distance gain, 0 without one.
float AudioRolloffCallback(AudioKitChannel channel, float distance);
