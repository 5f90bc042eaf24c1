/*
 * Turns an object about z between two angles, one curve per leg, or round and round when looping.
 * Awake settles the target and the loop settings, from which Start derives the end angles. A
 * coroutine started by name does the turning, so activation can also stop it by name.
 */
#include "Game/World/Level/CurveRotator.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;

void CurveRotator::Awake()
{
    rotated = target ? target : get_transform();
    if (loop)
    {
        // Progress past 1 must wrap, because a looping rotator never ends its leg and the
        // interpolation clamps at 1.
        forwardCurve->set_preWrapMode(E::WrapMode::Loop);
        forwardCurve->set_postWrapMode(E::WrapMode::Loop);
        angle = 360.0F;
        centered = false;
    }
    direction = 1;
}

void CurveRotator::Start()
{
    const E::Vector3 e = rotated->get_localEulerAngles();
    const float s = static_cast<float>(get_Sign());
    // With angle 90 and z at 0, a centred swing runs from -45 to 45, any other from 0 to 90.
    startEuler = centered ? E::Vector3{e.x, e.y, e.z - angle * s * 0.5F} : e;
    endEuler = E::Vector3{e.x, e.y, e.z + angle * s * (centered ? 0.5F : 1.0F)};
    if (autoStart)
        StartCoroutine(Durnex::NewString(N::kRotateRoutine));
}

void CurveRotator::SetActivated(bool on)
{
    if (on)
        StartCoroutine(Durnex::NewString(N::kRotateRoutine));
    else
        StopCoroutine(Durnex::NewString(N::kRotateRoutine));
}

Durnex::Enumerator CurveRotator::RotateRoutine()
{
    // Each start of the routine applies the phase anew, but direction is kept, so a rotator
    // stopped on its way back begins that leg again.
    float legStart = E::Time::get_timeSinceLevelLoad();
    while (true)
    {
        if (!loop && (E::Time::get_timeSinceLevelLoad() - legStart + phase) * speed >= 1.0F + 2.0F * E::Time::get_deltaTime())
        {
            if (direction == -1)
            {
                SendMessage(Durnex::NewString(N::kOnReachedStart), E::SendMessageOptions::DontRequireReceiver);
                if (backwardWait > 0.0F)
                    co_yield Durnex::New<E::WaitForSeconds>(backwardWait);
            }
            else
            {
                SendMessage(Durnex::NewString(N::kOnReachedEnd), E::SendMessageOptions::DontRequireReceiver);
                if (forwardWait > 0.0F)
                    co_yield Durnex::New<E::WaitForSeconds>(forwardWait);
            }
            direction = -direction;
            // Cancels the phase added in the progress sum, so later legs start from 0.
            legStart = E::Time::get_timeSinceLevelLoad() + phase;
        }
        const float progress = get_CurrentCurve()->Evaluate(speed * (E::Time::get_timeSinceLevelLoad() - legStart + phase));
        rotated->set_localEulerAngles(E::Vector3::InterpolateClamped(startEuler, endEuler, progress));
        co_yield nullptr;
    }
}
