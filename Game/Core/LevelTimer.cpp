/*
 * Turns shattered targets and a repeating check into either a completed level or a restart.
 * OnEnable subscribes to the shatter and player-started events; the second stamps startTime, from
 * which GetElapsed measures until the session counts as completed. The last target fixes
 * finalTime, then SaveRecords stores it and completes the session. CheckTimeUp instead sets
 * timeUp, which blocks a later win, and starts the routine that restarts the level.
 */
#include "Game/Core/LevelTimer.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "Game/Core/LevelSession.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "Game/World/Enemies/Breakables.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> LevelTimer::TargetsLeftChanged;
Durnex::Event<void()> LevelTimer::TimeUp;
Durnex::Event<void()> LevelTimer::Tick;

namespace
{
std::string BestTimeKey()
{
    return LevelSession::CurrentLevelName() + N::kBestTimeKeySuffix;
}

std::string RecordKey(int32_t record)
{
    return LevelSession::CurrentLevelName() + N::kTimeRecordKeyPart + std::to_string(record) + N::kTimeRecordKeySuffix;
}
} // namespace

LevelTimer::LevelTimer()
{
    recordsThisPlay = Flags::New(kRecordCount);
    recordsSaved = Flags::New(kRecordCount);
    recordRewards = Durnex::Array<int32_t>::New(kRecordCount);
    (*recordRewards)[0] = 50;
    (*recordRewards)[1] = 100;
    (*recordRewards)[2] = 150;
}

void LevelTimer::OnEnable()
{
    Ref<LevelTimer> self(this);
    m_ShatteredHandler = Durnex::Delegate<void()>::Create<&LevelTimer::OnTargetShattered>(self);
    m_PlayerStartedHandler = Durnex::Delegate<void()>::Create<&LevelTimer::OnPlayerStarted>(self);
    ShatterObject::add_Shattered(m_ShatteredHandler);
    LevelSession::add_PlayerStarted(m_PlayerStartedHandler);
}

void LevelTimer::OnDisable()
{
    ShatterObject::remove_Shattered(m_ShatteredHandler);
    LevelSession::remove_PlayerStarted(m_PlayerStartedHandler);
}

void LevelTimer::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    timeUp = false;
    InvokeRepeating(Durnex::NewString(N::kCheckTimeUp), kCheckInterval, kCheckInterval);
    timeBonus = PrefsStore::GetInt(N::kUpgradeTimeBonusKey, 0) == 1;
    // GetElapsed returns this value until the player starts, so the countdown already includes the
    // bonus: with a limit of 75 s it shows 80, and the running clock continues from the same -5.
    finalTime = timeBonus ? -kTimeBonusSeconds : 0.0F;
    for (int32_t i = 0; i < kRecordCount; ++i)
        (*recordsSaved)[i] = PrefsStore::GetInt(RecordKey(i), 0) == 1;
}

void LevelTimer::OnPlayerStarted()
{
    startTime = E::Time::get_time();
}

float LevelTimer::GetElapsed()
{
    Ref<LevelSession> session = LevelSession::get_instance();
    if (!session->get_PlayerStarted() || session->get_LevelCompleted())
        return finalTime;
    // Only the upper end is capped. The cap makes the result equal timeLimit once time is up,
    // which CheckTimeUp tests for.
    return std::min(E::Time::get_time() - startTime - get_TimeBonusSeconds(), timeLimit);
}

int32_t LevelTimer::get_SecondsLeft()
{
    // With 0.8 s left this gives 1, so 0 appears only when the limit is reached.
    return static_cast<int32_t>(std::ceil(timeLimit - GetElapsed()));
}

float LevelTimer::GetBestTime()
{
    const float best = PrefsStore::GetFloat(BestTimeKey(), 0.0F);
    // A damaged entry (no number, endless or below zero) is no time any
    // finish could beat: it counts as none.
    if (!std::isfinite(best) || best < 0.0F)
        return 0.0F;
    return best;
}

void LevelTimer::CheckTimeUp()
{
    // Raised before the early returns, so listeners also get a tick after a win and on the check
    // that ends the time.
    Tick.Raise();
    // A level already won stays won: its time is frozen, at the limit at most.
    if (LevelSession::get_instance()->get_LevelCompleted())
        return;
    if (GetElapsed() < timeLimit)
        return;
    timeUp = true;
    StartCoroutine(Durnex::NewString(N::kTimeUpRoutine));
    // Elapsed time stays at the limit, so another check one second later would start a second
    // TimeUpRoutine before the first has restarted the level.
    CancelInvoke(Durnex::NewString(N::kCheckTimeUp));
}

Durnex::Enumerator LevelTimer::TimeUpRoutine()
{
    TimeUp.Raise();
    co_yield Durnex::New<E::WaitForSeconds>(kRestartDelay);
    LevelSession::get_instance()->RestartLevel();
}

void LevelTimer::OnTargetShattered()
{
    targetsLeft -= 1;
    TargetsLeftChanged.Raise();
    // Targets shattered after time is up still lower the count and notify listeners, but cannot
    // win the level.
    if (targetsLeft > 0 || timeUp)
        return;
    const float elapsed = GetElapsed();
    // Before the start with the time bonus the clock reads negative: no win
    // yet. A clock of no number wins nothing either (it would pass every
    // record threshold).
    if (!(elapsed >= 0.0F))
        return;
    // Set before SaveRecords, which compares it with the thresholds; GetElapsed also returns it
    // once the level is completed.
    finalTime = elapsed;
    SaveRecords();
}

void LevelTimer::SaveRecords()
{
    const float best = GetBestTime();
    if (best == 0.0F || finalTime < best)
        PrefsStore::SetFloat(BestTimeKey(), finalTime, false);
    Ref<LevelSession> session = LevelSession::get_instance();
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        // One finish can earn several records: 58 s passes 70 and 60 but not 50, adding 50 + 100
        // coins. Records already saved are skipped, so their coins are paid once.
        if (finalTime > kRecordThresholds[i] || (*recordsSaved)[i])
            continue;
        (*recordsThisPlay)[i] = true;
        (*recordsSaved)[i] = true;
        PrefsStore::SetInt(RecordKey(i), 1, false);
        PrefsStore::Save();
        session->AddCoins((*recordRewards)[i]);
    }
    session->CompleteLevel();
}
