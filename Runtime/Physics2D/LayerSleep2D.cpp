/*
 * Puts groups of connected 2D bodies to sleep by tunable time and tolerances, and caps velocities,
 * around each world step. The call before the step settles whether the library or this layer owns
 * sleep, then scales velocities down. The call after it spreads from awake bodies through contacts
 * and joints, ages one timer per body and puts a group to sleep together. Timers are keyed by body
 * address, so an entry must be forgotten before that address is used again.
 */
#include "Runtime/Physics2D/LayerSleep2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Physics2D/Physics2DModulePrivate.h"

namespace
{
// The tolerance is relative: against a compiled 0.5 a value may be off by 0.000005.
bool SameTuning(float value, float compiled)
{
    // The settings hold degrees; their conversion may differ from the
    // library's constant in the last bit.
    return std::fabs(value - compiled) <= compiled * 1e-5f;
}

bool CanSpreadThrough(const b2Contact& contact)
{
    return contact.IsEnabled() && contact.IsTouching() && !contact.GetFixtureA()->IsSensor() &&
           !contact.GetFixtureB()->IsSensor();
}
} // namespace

bool LayerSleep2D::LibrarySleeps(const Physics2DTuning& tuning)
{
    // One differing value is enough to hand sleep to the layer, which then applies all three.
    return SameTuning(tuning.timeToSleep, b2_timeToSleep) && SameTuning(tuning.linearSleepTolerance, b2_linearSleepTolerance) &&
           SameTuning(tuning.angularSleepTolerance, b2_angularSleepTolerance);
}

bool LayerSleep2D::LimitsSpeed(const Physics2DTuning& tuning)
{
    return tuning.maxTranslation < b2_maxTranslation || tuning.maxRotation < b2_maxRotation;
}

void LayerSleep2D::BeforeStep(b2World& world, const Physics2DTuning& tuning, float step)
{
    const bool ownsSleep = !LibrarySleeps(tuning);
    if (ownsSleep != m_OwnsSleep)
    {
        // Timers left from an earlier spell of ownership would hold times that nobody kept up
        // since.
        m_OwnsSleep = ownsSleep;
        m_Timers.clear();
        // Switching the library's sleep off wakes every body; each starts a new timer.
        world.SetAllowSleeping(!ownsSleep);
    }
    // Written as a negation so that a NaN step leaves here too, as zero does.
    if (!LimitsSpeed(tuning) || !(step > 0.0f))
        return;
    const float maxTranslation = std::min(tuning.maxTranslation, b2_maxTranslation);
    const float maxRotation = std::min(tuning.maxRotation, b2_maxRotation);
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_staticBody || !body->IsAwake())
            continue;
        const b2Vec2 velocity = body->GetLinearVelocity();
        // At 100 units per second and a step of 0.02 the travel is 2; a limit of 1 then halves the
        // velocity and keeps its direction.
        const float travel = velocity.Length() * step;
        if (travel > maxTranslation)
            body->SetLinearVelocity((maxTranslation / travel) * velocity);
        const float turn = std::fabs(body->GetAngularVelocity()) * step;
        if (turn > maxRotation)
            body->SetAngularVelocity(body->GetAngularVelocity() * (maxRotation / turn));
    }
}

void LayerSleep2D::AfterStep(b2World& world, const Physics2DTuning& tuning, float step)
{
    if (!m_OwnsSleep)
        return;
    const float linearSquared = tuning.linearSleepTolerance * tuning.linearSleepTolerance;
    const float angularSquared = tuning.angularSleepTolerance * tuning.angularSleepTolerance;
    // A new number makes the earlier marks stale without a pass over the timers.
    ++m_Visit;
    for (b2Body* seed = world.GetBodyList(); seed != nullptr; seed = seed->GetNext())
    {
        if (seed->GetType() == b2_staticBody || !seed->IsAwake() || !seed->IsEnabled())
            continue;
        // Map elements keep their address when the table grows, so this reference and the pointers
        // in m_Island survive the insertions made while the island is gathered.
        Timer& seedTimer = m_Timers[seed];
        if (seedTimer.visit == m_Visit)
            continue;
        seedTimer.visit = m_Visit;

        // The island as the library forms it: touching, enabled, non-sensor
        // contacts and joints to enabled bodies, never through a static body.
        m_Island.clear();
        m_Stack.clear();
        m_Stack.push_back(seed);
        m_Island.emplace_back(seed, &seedTimer);
        while (!m_Stack.empty())
        {
            b2Body* body = m_Stack.back();
            m_Stack.pop_back();
            auto visit = [this](b2Body* other) {
                if (other->GetType() == b2_staticBody)
                    return;
                Timer& timer = m_Timers[other];
                if (timer.visit == m_Visit)
                    return;
                timer.visit = m_Visit;
                m_Stack.push_back(other);
                m_Island.emplace_back(other, &timer);
            };
            for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
            {
                if (CanSpreadThrough(*edge->contact))
                    visit(edge->other);
            }
            for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
            {
                if (edge->other->IsEnabled())
                    visit(edge->other);
            }
        }

        float smallest = b2_maxFloat;
        for (auto& [body, timer] : m_Island)
        {
            const b2Vec2 velocity = body->GetLinearVelocity();
            const float spin = body->GetAngularVelocity();
            // One body that is too fast, or may not sleep, pulls the minimum to zero and so keeps
            // its whole island awake for any positive time to sleep.
            if (!body->IsSleepingAllowed() || spin * spin > angularSquared || b2Dot(velocity, velocity) > linearSquared)
            {
                timer->seconds = 0.0f;
                smallest = 0.0f;
            }
            else
            {
                timer->seconds += step;
                smallest = std::min(smallest, timer->seconds);
            }
        }
        if (smallest < tuning.timeToSleep)
            continue;
        for (auto& [body, timer] : m_Island)
        {
            body->SetAwake(false);
            // A body woken later has to be slow for the full time again.
            timer->seconds = 0.0f;
        }
    }
}

void LayerSleep2D::RestartTimer(const b2Body& body)
{
    // Looked up with find, as indexing would add an entry for a body that has none.
    auto found = m_Timers.find(&body);
    if (found != m_Timers.end())
        found->second.seconds = 0.0f;
}

float LayerSleep2D::GetTimer(const b2Body& body) const
{
    auto found = m_Timers.find(&body);
    return found != m_Timers.end() ? found->second.seconds : 0.0f;
}
