#pragma once
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Containers.h"

// A sphere in the world that owns a kit reverb; the kit blends the zones'
// reverb properties by the listener's position. A preset of 0-26 takes the
// preset table's values, 27 and above the zone's own fields. Registered
// with the audio manager while enabled.
class AudioReverbZone : public Behaviour
{
    ORVEL_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioReverbZone(MemoryLabel label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Every frame while registered: the reverb follows the zone.
    void Update() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    void CreateReverb();
    void ApplyReverb();
    void ReleaseReverb();
    AudioKitReverbProperties GetReverbProperties(int preset) const;
    void ApplyPresetToFields();
    AudioKitReverb* GetKitReverb() const { return m_KitReverb; }

    static constexpr float kDefaultMinDistance = 10.0F;
    static constexpr float kDefaultMaxDistance = 15.0F;
    static constexpr int32_t kDefaultPreset = 1;

    float m_MinDistance = kDefaultMinDistance;
    float m_MaxDistance = kDefaultMaxDistance;
    int32_t m_ReverbPreset = kDefaultPreset;
    int32_t m_Room = 0;
    int32_t m_RoomHF = 0;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 0;
    float m_DecayHFRatio = 0;
    int32_t m_Reflections = 0;
    float m_ReflectionsDelay = 0;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0;
    float m_HFReference = 0;
    float m_LFReference = 0;
    float m_RoomRolloffFactor = 0;
    float m_Diffusion = 0;
    float m_Density = 0;

private:
    void ApplyPlacement();

    ListNode<AudioReverbZone> m_ManagerNode;
    AudioKitReverb* m_KitReverb = nullptr;
};
