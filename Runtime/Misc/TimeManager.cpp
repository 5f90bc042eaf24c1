/*
 * Keeps a frame clock and a fixed-step clock, and copies the one in force into m_ActiveTime, which
 * the time getters read. AdvanceFrameTime turns the monotonic clock into a limited, scaled step of
 * the frame clock; FixedStepDue then lets the fixed clock catch up one step at a time and puts the
 * frame clock back in force when it answers false. m_ZeroTime ties frame time to the monotonic
 * clock, so a change that departs from real time must move that anchor too. Loaded settings are
 * bounded in CheckConsistency, and AwakeAfterLoad derives the remaining fixed-clock values from
 * them.
 */
#include "Runtime/Misc/TimeManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr float kNominalFrameStep = 0.02f;
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kDefaultMaximumAllowedTimestep = 1.0f / 3.0f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// One stalled frame may run at most this many fixed steps at unit scale, and
// never catch up more than the longest fixed step; otherwise a huge value in
// the data turns one hitch into millions of physics steps.
constexpr float kMaximumFixedStepsPerFrame = 1000.0f;
constexpr float kMinimumFrameStep = 1e-5f;
constexpr float kMaximumTimeScale = 100.0f;
constexpr FieldMetaFlags kTimeFieldMetaFlags = 0x800;
} // namespace

// A frame at time scale 0 has a delta of 0; the threshold keeps its inverse finite.
float SafeInverseDelta(float delta)
{
    return delta > 1e-5f ? 1.0f / delta : 1.0f;
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_FirstFrame(true), m_FirstFrameAfterPause(true), m_FirstFixedFrame(true),
      m_FrameCount(0), m_RenderedFrameCount(0), m_ZeroTime(0), m_RealZeroTime(0), m_LevelLoadOffset(0),
      m_UnscaledTime(0), m_UnscaledDeltaTime(0), m_InFixedStep(false), m_TimeScale(1.0f),
      m_MaximumAllowedTimestep(kDefaultMaximumAllowedTimestep)
{
    // Must be set before ClearClock, which divides by the fixed step; a fresh TimeHolder has 0
    // there.
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_FixedTime.smoothDeltaTime = kDefaultFixedTimestep;
    ClearClock();
    SetTimeSource(this);
}

TimeManager::~TimeManager()
{
    RemoveTimeSource(this);
}

void TimeManager::RegisterClass()
{
    RegisterObjectClass<TimeManager>(&ProduceObject<TimeManager>, false);
}

void TimeManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

TimeManager* TimeManager::Get()
{
    Object* manager = ManagerSlotAt(kTimeManagerSlot);
    // The slot holds a plain Object, so its class is checked before the static_cast.
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), kClassID))
        return nullptr;
    return static_cast<TimeManager*>(manager);
}

void TimeManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only the step itself is serialized, so its inverse and smoothed value are rebuilt here. The
    // division has no guard of its own and relies on the step being above 0.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& fixedStep = m_FixedTime.deltaTime;
    // NaN is tested first because std::clamp compares, and comparisons with NaN are false, so it
    // would pass through.
    fixedStep = std::isnan(fixedStep) ? kDefaultFixedTimestep
                                      : std::clamp(fixedStep, kMinimumFixedTimestep, kMaximumFixedTimestep);
    if (std::isnan(m_MaximumAllowedTimestep))
        m_MaximumAllowedTimestep = kDefaultMaximumAllowedTimestep;
    // A step of 0.02 gives 0.02 * 1000 = 20, cut to a ceiling of 10. A step of 0.0001 gives 0.1,
    // so the default limit of 1/3 is lowered to 0.1.
    const float ceiling = std::max(fixedStep, std::min(kMaximumFixedTimestep, fixedStep * kMaximumFixedStepsPerFrame));
    m_MaximumAllowedTimestep = std::min(m_MaximumAllowedTimestep, ceiling);
    // A frame may always cover at least one fixed step; this also lifts zero and negative limits
    // from the data.
    if (m_MaximumAllowedTimestep < fixedStep)
        m_MaximumAllowedTimestep = fixedStep;
    // The scale from data gets the range that scripts get.
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= kMaximumTimeScale))
        m_TimeScale = std::isnan(m_TimeScale) ? 1.0f : std::clamp(m_TimeScale, 0.0f, kMaximumTimeScale);
}

void TimeManager::ClearClock()
{
    m_DynamicTime.curTime = m_DynamicTime.lastTime = 0;
    // Time stands at 0, yet the step is nominal, so code that reads or divides by the delta before
    // the first move sees 0.02 and 50.
    m_DynamicTime.deltaTime = kNominalFrameStep;
    m_DynamicTime.invDeltaTime = 1.0f / kNominalFrameStep;
    m_DynamicTime.smoothDeltaTime = 0;
    m_DynamicTime.smoothingWeight = 0;

    m_FixedTime.curTime = m_FixedTime.lastTime = 0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrame = m_FirstFrameAfterPause = m_FirstFixedFrame = true;
    m_FrameCount = m_RenderedFrameCount = 0;

    // Both anchors take the same reading, so scaled and real time start at the same instant.
    m_ZeroTime = m_RealZeroTime = ReadMonotonicSeconds();
    m_UnscaledTime = m_UnscaledDeltaTime = 0;
    m_LevelLoadOffset = 0;
}

void TimeManager::MoveDynamicTime(double t)
{
    m_DynamicTime.lastTime = m_DynamicTime.curTime;
    m_DynamicTime.curTime = t;
    // Subtracting as doubles before narrowing keeps small steps exact when the running time is
    // large.
    m_DynamicTime.deltaTime = static_cast<float>(t - m_DynamicTime.lastTime);
    m_DynamicTime.invDeltaTime = SafeInverseDelta(m_DynamicTime.deltaTime);
    ApplyDynamicSmoothing();
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::ApplyDynamicSmoothing()
{
    TimeHolder& clock = m_DynamicTime;
    // The weight climbs from 0 through 0.2, 0.36 and 0.488 towards 1, so k falls from 1 through
    // about 0.56 and 0.41 towards 0.2. The first step after a reset thus replaces the old average
    // entirely.
    clock.smoothingWeight = clock.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / clock.smoothingWeight;
    clock.smoothDeltaTime = (1.0f - k) * clock.smoothDeltaTime + k * clock.deltaTime;
}

void TimeManager::JumpToTime(double t)
{
    MoveDynamicTime(t);
    // Re-anchors so that the next frame measures from t. Real time that was cut off or scaled away
    // is dropped for good instead of coming back in the next step.
    m_ZeroTime = ReadMonotonicSeconds() - m_DynamicTime.curTime;
}

void TimeManager::AdvanceFrameTime()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    // m_FirstFrameAfterPause stays set here. After ClearClock the first frame stands still, the
    // second moves by the nominal step, and the third is the first one measured.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        JumpToTime(m_DynamicTime.curTime + kNominalFrameStep * m_TimeScale);
        // JumpToTime has already copied the frame clock into the active one, so both copies need
        // the reset. The next measured step then starts the average afresh.
        m_ActiveTime.smoothingWeight = 0;
        m_DynamicTime.smoothingWeight = 0;
        return;
    }

    const double now = ReadMonotonicSeconds();
    const double t = now - m_ZeroTime;
    const double real = now - m_RealZeroTime;
    // Neither limited nor scaled. The frames that return early above leave it alone, so the next
    // measured delta covers them as well.
    m_UnscaledDeltaTime = real - m_UnscaledTime;
    m_UnscaledTime = real;
    const double d = t - m_DynamicTime.curTime;

    // The limits apply to real seconds, before scaling: with a limit of 1/3 and scale 2, a 2
    // second stall moves time by 2/3. At scale 0.5 a 0.04 second frame moves it by 0.02, and the
    // jump discards the other 0.02.
    if (d > m_MaximumAllowedTimestep)
        JumpToTime(m_DynamicTime.curTime + m_MaximumAllowedTimestep * m_TimeScale);
    else if (d < kMinimumFrameStep)
        JumpToTime(m_DynamicTime.curTime + kMinimumFrameStep * m_TimeScale);
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
        MoveDynamicTime(t); // follows real time exactly; the anchor stays
    else
        JumpToTime(m_DynamicTime.curTime + static_cast<float>(d) * m_TimeScale);
}

bool TimeManager::FixedStepDue()
{
    const double next = m_FixedTime.curTime + m_FixedTime.deltaTime;
    // With a step of 0.02 and the frame clock at 0.05, a fresh fixed clock runs at 0, 0.02 and
    // 0.04; 0.06 is too late, so the rest waits for a later frame. The first step runs without
    // moving the fixed clock.
    if (next > m_DynamicTime.curTime && !m_FirstFixedFrame)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.lastTime = m_FixedTime.curTime;
    if (!m_FirstFixedFrame)
        m_FixedTime.curTime = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::MarkLevelLoaded()
{
    // Added to the current time, this makes the time since level load start at 0: loaded at 12.5,
    // a clock of 13 reads 0.5. The flags below keep the loading time itself out of the frame
    // clock.
    m_LevelLoadOffset = -m_DynamicTime.curTime;
    m_FirstFrame = m_FirstFrameAfterPause = true;
}

void TimeManager::MarkResumed()
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::ChangeTimeScale(float scale)
{
    // Zero is valid and stops the frame clock, so no further fixed step falls due once the fixed
    // clock has caught up.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
    {
        m_TimeScale = scale;
        return;
    }
    LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", __LINE__, kLogModeError,
               0, 0);
}

double TimeManager::GetRealtimeSinceStart() const
{
    // Reads the clock at each call, so it moves on within a frame, while m_UnscaledTime is sampled
    // in AdvanceFrameTime.
    return ReadMonotonicSeconds() - m_RealZeroTime;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the three settings are stored, not the running clocks. Names and order are part of the
    // data layout.
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", kTimeFieldMetaFlags);
    transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep", kTimeFieldMetaFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kTimeFieldMetaFlags);
}
ORVEL_INSTANTIATE_TRANSFER(TimeManager);
