/*
 * Awake sets up what the level starts with, the hero and the camera reference. Start and the boss
 * event then launch coroutines by their registered names, which move the camera or the gate a
 * little each frame. The pan reports its start and end through ControlEnabled and saves a flag
 * that keeps it from running again.
 */
#include "Game/World/Level/LevelFlow.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void(bool)> IntroCameraPan::ControlEnabled;

void PlayerSpawner::Awake()
{
    Ref<E::GameObject> spawn = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kPlayerSpawnTag));
    if (!spawn)
        Durnex::ThrowNullReferenceException();
    Ref<E::GameObject> hero = Durnex::Cast<E::GameObject>(
        E::Object::InstantiateAt(playerPrefab, spawn->get_transform()->get_position(), E::Quaternion::get_identityRotation()));
    if (!hero)
        Durnex::ThrowNullReferenceException();
    LevelSession::get_instance()->RegisterPlayer(hero->get_transform());
}

void IntroCameraPan::Awake()
{
    Ref<E::GameObject> rig = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kCameraRigTag));
    if (!rig)
        Durnex::ThrowNullReferenceException();
    cameraTransform = rig->GetComponentInSelfOrChildren<E::Camera>()->get_transform();
}

void IntroCameraPan::Start()
{
    if (PrefsStore::GetBool(N::kIntroPanSeenKey, 0))
        return;
    panEnd = cameraTransform->get_localPosition();
    panStart = E::Vector3::op_Addition(panEnd, E::Vector3{kPanOffsetX, 0.0F, 0.0F});
    // The camera is moved at once, so it already stands at the far end while panDelay passes: from
    // local x 0 it jumps to 6.5.
    cameraTransform->set_localPosition(panStart);
    StartCoroutine(Durnex::NewString(N::kIntroPanRoutine));
    ControlEnabled.Raise(false);
}

Durnex::Enumerator IntroCameraPan::CheckTimeUp()
{
    co_yield Durnex::New<E::WaitForSeconds>(panDelay);
    float progress = 0.0F;
    while (progress < 1.0F)
    {
        // With panDuration 2, a frame of 0.02 seconds adds 0.01, so the pan takes about 100
        // frames.
        progress += E::Time::get_deltaTime() / panDuration;
        cameraTransform->set_localPosition(E::Vector3::SphericalInterpolate(panStart, panEnd, panCurve->Evaluate(progress)));
        co_yield nullptr;
    }
    ControlEnabled.Raise(true);
    // Saved only after the pan has ended, so one that is cut short plays again next time.
    PrefsStore::SetBool(N::kIntroPanSeenKey, true, true);
}

void BossGate::OnEnable()
{
    m_OpenHandler = Durnex::Delegate<void()>::Create<&BossGate::Open>(Ref<BossGate>(this));
    AddMenuHandler(MenuEvent::kAreaBossDefeated, m_OpenHandler);
}

void BossGate::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kAreaBossDefeated, m_OpenHandler);
}

void BossGate::Open()
{
    StartCoroutine(Durnex::NewString(N::kSlideRoutine));
}

Durnex::Enumerator BossGate::SlideRoutine()
{
    const E::Vector3 from = gate->get_position();
    const E::Vector3 to = E::Vector3::op_Addition(from, E::Vector3{kSlideDistance, 0.0F, 0.0F});
    const float start = E::Time::get_timeSinceLevelLoad();
    float progress = 0.0F;
    while (progress <= 1.0F)
    {
        // After 1 second progress is 0.5 and the gate stands 3.5 along x. The last pass goes
        // beyond 1, and the clamp puts the gate exactly on its end point.
        progress = (E::Time::get_timeSinceLevelLoad() - start) / kSlideSeconds;
        gate->set_position(E::Vector3::InterpolateClamped(from, to, progress));
        co_yield nullptr;
    }
}

void EndingTrigger::Trigger()
{
    StartEndingLoad();
    E::Object::Destroy(get_ownerGameObject());
}
