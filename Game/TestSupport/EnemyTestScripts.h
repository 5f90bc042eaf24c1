#pragma once
// Script components of the enemy tests: an enemy on the attack cycle whose
// target test the test sets and whose hooks note themselves, and a receiver
// of the messages level objects send each other by name ("Stun" as the
// curve movers take it, "ContactHit", the enemies' notifications, ...),
// each noted with the game time. Notes live outside the collected objects,
// in a process-wide list the fixture empties around each test.
#include <string>
#include <vector>
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest
{
struct EnemyNote
{
    const void* source;
    std::string name;
    float time;
    int32_t number = 0;
    float amount = 0.0F;
};

inline std::vector<EnemyNote>& EnemyNotes()
{
    static std::vector<EnemyNote> s_Notes;
    return s_Notes;
}
inline void ResetEnemyNotes() { std::vector<EnemyNote>().swap(EnemyNotes()); }
inline void Note(const void* source, const char* name, int32_t number = 0, float amount = 0.0F)
{
    EnemyNotes().push_back({source, name, OrvelEngine::Time::get_time(), number, amount});
}
// The notes of one source, or of every source for null, named `name` (every name for null).
inline std::vector<EnemyNote> NotesOf(const void* source, const char* name = nullptr)
{
    std::vector<EnemyNote> found;
    for (const EnemyNote& note : EnemyNotes())
        if ((source == nullptr || note.source == source) && (name == nullptr || note.name == name))
            found.push_back(note);
    return found;
}

// An enemy whose target test answers `targetInSight`; each hook notes
// itself with the strike index.
class AttackProbe : public EnemyBase
{
public:
    bool targetInSight = false;

    bool ShouldAttack() override { return targetInSight; }
    void OnAttackStart() override { EnemyBase::OnAttackStart(); Note(this, "OnAttackStart", strikeIndex); }
    void OnWindUp() override { EnemyBase::OnWindUp(); Note(this, "OnWindUp", strikeIndex); }
    void OnStrike() override { EnemyBase::OnStrike(); Note(this, "OnStrike", strikeIndex); }
    void OnRecover() override { EnemyBase::OnRecover(); Note(this, "OnRecover", strikeIndex); }
    void OnReady() override { EnemyBase::OnReady(); Note(this, "OnReady", strikeIndex); }
};

// Takes the messages by name, as a component of another kind would.
class MessageReceiver : public OrvelEngine::DurnexBehaviour
{
public:
    void Stun(float seconds) { Note(this, GameNames::kStunMessage, 0, seconds); }
    void ContactHit(float amount) { Note(this, GameNames::kContactHit, 0, amount); }
    void OnStunned(bool on) { Note(this, GameNames::kOnStunned, on ? 1 : 0); }
    void OnPlayerNear(bool near) { Note(this, GameNames::kOnPlayerNear, near ? 1 : 0); }
    void OnHazardSpent() { Note(this, GameNames::kOnHazardSpent); }
    void EnemyAttackStart() { Note(this, GameNames::kEnemyAttackStart); }
    void EnemyWindUp() { Note(this, GameNames::kEnemyWindUp); }
    void EnemyStrike() { Note(this, GameNames::kEnemyStrike); }
    void EnemyRecover() { Note(this, GameNames::kEnemyRecover); }
    void EnemyReady() { Note(this, GameNames::kEnemyReady); }
    void Warn() { Note(this, GameNames::kBossWarnMessage); }
};

// Put on a prefab: each copy notes its object's name when it wakes, in the
// order the copies are made.
class SpawnNote : public OrvelEngine::DurnexBehaviour
{
public:
    void Awake() { Note(this, Durnex::StringToUtf8(get_ownerGameObject()->get_name()).c_str()); }
};

inline void RegisterEnemyTestScripts(Durnex::Image* image)
{
    namespace N = GameNames;
    Durnex::ClassBuilder<AttackProbe>(image, "", "AttackProbe")
        .Parent<EnemyBase>()
        .Field("targetInSight", &AttackProbe::targetInSight)
        .Build();
    Durnex::ClassBuilder<MessageReceiver>(image, "", "MessageReceiver")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&MessageReceiver::Stun>(N::kStunMessage)
        .Method<&MessageReceiver::ContactHit>(N::kContactHit)
        .Method<&MessageReceiver::OnStunned>(N::kOnStunned)
        .Method<&MessageReceiver::OnPlayerNear>(N::kOnPlayerNear)
        .Method<&MessageReceiver::OnHazardSpent>(N::kOnHazardSpent)
        .Method<&MessageReceiver::EnemyAttackStart>(N::kEnemyAttackStart)
        .Method<&MessageReceiver::EnemyWindUp>(N::kEnemyWindUp)
        .Method<&MessageReceiver::EnemyStrike>(N::kEnemyStrike)
        .Method<&MessageReceiver::EnemyRecover>(N::kEnemyRecover)
        .Method<&MessageReceiver::EnemyReady>(N::kEnemyReady)
        .Method<&MessageReceiver::Warn>(N::kBossWarnMessage)
        .Build();
    Durnex::ClassBuilder<SpawnNote>(image, "", "SpawnNote")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&SpawnNote::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Build();
}
} // namespace GameTest
