/*
 * Reports the place, motion and facing of its game object to the audio manager as the listener's,
 * and adds the filter units of that object's components to the manager's ignore-volume group.
 * Joining the update lists records a start position, registers the list node and applies the
 * filters. After that either Update or FixedUpdate, never both for one step value, drives
 * Update3D, which works out velocity from the last recorded position. An added component makes the
 * filters be applied again.
 */
#include "Runtime/Audio/AudioListener.h"
#include <cmath>
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitVectors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode), m_ManagerNode(this) {}

AudioListener::~AudioListener()
{
    // The node points back at this listener, so it has to leave the list before the object is
    // gone.
    m_ManagerNode.RemoveFromList();
}

void AudioListener::RegisterClass()
{
    RegisterObjectClass<AudioListener>(&ProduceObject<AudioListener>, false);
}

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &DidAddComponentHandler, Component::kClassID);
}

void AudioListener::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void AudioListener::DidAddComponentHandler(Object* receiver, int, MessageData&)
{
    // The message data is not looked at: every component is gone through again, which works
    // because ApplyFilters takes each unit out before adding it.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void AudioListener::JoinUpdateLists()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Starting from the current position keeps the first Update3D from taking the way from an old
    // place as one frame's movement.
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->AddListener(m_ManagerNode);
    ApplyFilters();
}

void AudioListener::LeaveUpdateLists()
{
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->RemoveListener(m_ManagerNode);
    else
        m_ManagerNode.RemoveFromList();
}

int AudioListener::GetUpdateStep()
{
    // 0 means not chosen yet. Without a game object it stays 0, so neither update moves the
    // listener and the next call tries again; once chosen, the step is kept.
    if (m_UpdateStep == 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            m_UpdateStep = AudioManager::SelectUpdateStep(*gameObject);
    }
    return m_UpdateStep;
}

void AudioListener::Update()
{
    if (GetUpdateStep() == 2)
        Update3D();
}

void AudioListener::FixedUpdate()
{
    if (GetUpdateStep() == 1)
        Update3D();
}

void AudioListener::Update3D()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    AudioManager* manager = GetAudioManagerIfPresent();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    TimeSource* clock = GetTimeSource();
    const float inverseFrameTime = clock != nullptr ? clock->GetActiveInverseDeltaTime() : 0.0F;
    // Moving 0.5 units at an inverse frame time of 50 gives a velocity of 25 units per second.
    // Without a clock the factor is 0 and so is the velocity.
    const Vector3f velocity = DopplerVelocity((position - m_LastPosition) * inverseFrameTime);
    const Quaternionf rotation = transform->GetRotation();
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    manager->SetListenerAttributes(ToAudioKitVector(position), ToAudioKitVector(velocity), ToAudioKitVector(forward),
                                   ToAudioKitVector(up));
    // Stored only after the velocity is taken from the old value; the other order would always
    // give zero.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerIfPresent();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || manager->GetFXIgnoreVolumeGroup() == nullptr)
        return;
    // A refusal logs, and a script log handler may destroy this listener, its
    // game object or a filter there: the components are taken as they stand,
    // and a destroyed filter's unit is not used.
    const ObjectLifeCheck life(*this);
    ObjectSnapshot<Component> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.Add(*gameObject->GetComponentAtIndex(i));
    for (size_t i = 0; i < components.Size(); ++i)
    {
        // An earlier round may have logged and so destroyed this component, hence the lookup in
        // each round instead of a kept pointer.
        Component* component = components.LiveAt(i);
        if (component == nullptr)
            continue;
        AudioKitDSP* dsp = nullptr;
        if (auto* filter = dynamic_cast<AudioFilter*>(component))
            dsp = filter->GetDSP();
        else if (DurnexBehaviour* behaviour = AsDurnexBehaviour(component))
            dsp = behaviour->GetOrCreateAudioFilterDSP();
        if (dsp == nullptr)
            continue;
        // A unit still in the group from an earlier pass is taken out first, so that it is not
        // added twice.
        int result = dsp->Remove();
        if (result != kAudioKitOk)
        {
            ErrorString(AudioKitResultText(result));
            if (!life.IsAlive())
                return;
            // The listener can survive the log handler while this component does not, and its unit
            // went with it. If both live, the unit is still added despite the failed removal.
            if (components.LiveAt(i) == nullptr)
                continue;
        }
        result = manager->GetFXIgnoreVolumeGroup()->AddDSP(dsp);
        if (result != kAudioKitOk)
        {
            ErrorString(AudioKitResultText(result));
            if (!life.IsAlive())
                return;
        }
    }
}

void AudioListener::ReleaseFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // Units of script behaviours are left alone. ReleaseDSP logs nothing, so no handler can
        // change the component list during this loop, and GetDSP makes a released unit anew when
        // ApplyFilters next runs.
        if (auto* filter = dynamic_cast<AudioFilter*>(gameObject->GetComponentAtIndex(i)))
            filter->ReleaseDSP();
    }
}
