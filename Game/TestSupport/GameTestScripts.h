#pragma once
// Script components the game's tests add to their scenes: a host that runs
// a coroutine and notes when it ended, and a receiver that logs the
// messages level objects send (ground messages with their argument, frame
// events) with the game time they came at.
#include <string>
#include <vector>
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest
{
// Runs a coroutine to its end through the engine (yielding its handle) and
// notes the game time it ended at.
class CoroutineHost : public OrvelEngine::DurnexBehaviour
{
public:
    bool done = false;
    float doneTime = -1.0F;

    Durnex::Enumerator RunToEnd(Durnex::Ref<System::Object> routine)
    {
        Durnex::Ref<OrvelEngine::Coroutine> handle = StartCoroutine(routine);
        co_yield handle;
        done = true;
        doneTime = OrvelEngine::Time::get_time();
    }
    // Starts `coroutine` on this host and watches for its end.
    void Run(Durnex::Enumerator coroutine)
    {
        Durnex::Enumerator watcher = RunToEnd(Durnex::Ref<System::Object>(coroutine.Object()));
        StartCoroutine(Durnex::Ref<System::Object>(watcher.Object()));
    }
};

// Every message it receives, by name, with the argument and the time. The
// entries live outside the collected object, in a process-wide list the
// fixture empties (and frees) around each test.
class MessageLog : public OrvelEngine::DurnexBehaviour
{
public:
    struct Entry
    {
        const MessageLog* receiver;
        std::string name;
        float time;
        System::Object* argument;
        int32_t number = 0;
    };

    // This receiver's entries, in order.
    std::vector<Entry> Entries() const
    {
        std::vector<Entry> mine;
        for (const Entry& entry : All())
            if (entry.receiver == this)
                mine.push_back(entry);
        return mine;
    }
    static std::vector<Entry>& All()
    {
        static std::vector<Entry> s_All;
        return s_All;
    }
    static void Reset() { std::vector<Entry>().swap(All()); }

    void OnGroundEnter(Durnex::Ref<System::Object> mover) { Note(GameNames::kOnGroundEnter, mover.Get()); }
    void OnGroundStay(Durnex::Ref<System::Object> mover) { Note(GameNames::kOnGroundStay, mover.Get()); }
    void OnGroundExit(Durnex::Ref<System::Object> mover) { Note(GameNames::kOnGroundExit, mover.Get()); }
    void OnStrikeFrame() { Note("OnStrikeFrame", nullptr); }
    void OnLoopEnd() { Note("OnLoopEnd", nullptr); }
    void OnFirstFrame() { Note("OnFirstFrame", nullptr); }
    void OnStunned(Durnex::Ref<System::Object> on) { Note(GameNames::kOnStunned, on.Get()); }
    void OnHitPointsDestroyed() { Note(GameNames::kOnHitPointsDestroyed, nullptr); }
    void OnHitPointsDepleted() { Note(GameNames::kOnHitPointsDepleted, nullptr); }
    void Explode() { Note(GameNames::kExplodeMessage, nullptr); }
    void OnReachedEnd() { Note(GameNames::kOnReachedEnd, nullptr); }
    void OnReachedStart() { Note(GameNames::kOnReachedStart, nullptr); }
    void SetActivated(bool on) { All().push_back({this, GameNames::kSetActivated, OrvelEngine::Time::get_time(), nullptr, on ? 1 : 0}); }
    void ApplyDamage(int32_t amount) { All().push_back({this, "ApplyDamage", OrvelEngine::Time::get_time(), nullptr, amount}); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& entry : Entries())
            names.push_back(entry.name);
        return names;
    }

private:
    void Note(const char* name, System::Object* argument)
    {
        All().push_back({this, name, OrvelEngine::Time::get_time(), argument});
    }
};

inline void RegisterGameTestScripts(Durnex::Image* image)
{
    Durnex::ClassBuilder<CoroutineHost>(image, "", "CoroutineHost")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Field("done", &CoroutineHost::done)
        .Field("doneTime", &CoroutineHost::doneTime)
        .Method<&CoroutineHost::RunToEnd>("RunToEnd")
        .Build();
    Durnex::ClassBuilder<MessageLog>(image, "", "MessageLog")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&MessageLog::OnGroundEnter>(GameNames::kOnGroundEnter)
        .Method<&MessageLog::OnGroundStay>(GameNames::kOnGroundStay)
        .Method<&MessageLog::OnGroundExit>(GameNames::kOnGroundExit)
        .Method<&MessageLog::OnStrikeFrame>("OnStrikeFrame")
        .Method<&MessageLog::OnLoopEnd>("OnLoopEnd")
        .Method<&MessageLog::OnFirstFrame>("OnFirstFrame")
        .Method<&MessageLog::OnStunned>(GameNames::kOnStunned)
        .Method<&MessageLog::OnHitPointsDestroyed>(GameNames::kOnHitPointsDestroyed)
        .Method<&MessageLog::OnHitPointsDepleted>(GameNames::kOnHitPointsDepleted)
        .Method<&MessageLog::ApplyDamage>("ApplyDamage")
        .Method<&MessageLog::Explode>(GameNames::kExplodeMessage)
        .Method<&MessageLog::OnReachedEnd>(GameNames::kOnReachedEnd)
        .Method<&MessageLog::OnReachedStart>(GameNames::kOnReachedStart)
        .Method<&MessageLog::SetActivated>(GameNames::kSetActivated)
        .Build();
}
} // namespace GameTest
