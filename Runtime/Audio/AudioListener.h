#pragma once
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

struct MessageData;

// The ear of the scene. While enabled it is registered with the audio
// manager, hands the kit's listener 0 its position, velocity and
// orientation, and puts the filter units of its game object's filters on the
// global FX_IgnoreVol group, so they process every source that does not
// bypass listener effects. Sources measure their distance to its last
// position. Main thread only.
class AudioListener : public AudioBehaviour
{
    ORVEL_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void RegisterClass();
    static void InitializeClass();
    static void RegisterClassCallbacks();

    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
    void Update() override;
    void FixedUpdate() override;

    void Update3D();
    void ApplyFilters();
    void ReleaseFilters();
    int GetUpdateStep();
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

private:
    static void DidAddComponentHandler(Object* receiver, int messageId, MessageData& data);

    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int32_t m_UpdateStep = 0;
    ListNode<AudioListener> m_ManagerNode;
};
