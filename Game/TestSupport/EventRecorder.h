/*
 * Building a recorder empties one log shared by the whole process and subscribes a static thunk to
 * the events it lists; each event raised afterwards runs its thunk, which appends an entry. The
 * test then reads the entries in the order they were raised, as names alone or with times.
 * Handlers stay subscribed when the recorder is destroyed, so the session's events have to be
 * cleared separately.
 */
#pragma once
// Records the level session's static events as "Name" or "Name(argument)"
// with the game time they came at, by static handlers subscribed for the
// recorder's life.
#include <string>
#include <vector>
#include "Game/Core/LevelSession.h"
#include "Runtime/BaseObject/Managers.h"

class EventRecorder
{
public:
    struct Entry
    {
        std::string name;
        double time;
    };

    EventRecorder()
    {
        // Starts from an empty log, since entries of an earlier recorder would otherwise still be
        // there.
        Log().clear();
// Pastes the event's name into both the add call and the thunk, so an event listed here needs a
// Thunk of the same name and signature below.
#define GAME_RECORDER_ADD(name, Signature) LevelSession::add_##name(Handler<Signature>::template For<&Thunk##name>());
        GAME_RECORDER_ADD(PlayerStarted, void())
        GAME_RECORDER_ADD(PlayerDied, void())
        GAME_RECORDER_ADD(LevelCompleted, void())
        GAME_RECORDER_ADD(DeathReload, void())
        GAME_RECORDER_ADD(MainMenuRequested, void())
        GAME_RECORDER_ADD(NextLevelRequested, void())
        GAME_RECORDER_ADD(RestartRequested, void())
        GAME_RECORDER_ADD(PauseChanged, void(bool))
        GAME_RECORDER_ADD(LevelLoadRequested, void())
        GAME_RECORDER_ADD(Damaged, void())
        GAME_RECORDER_ADD(Healed, void())
        GAME_RECORDER_ADD(ShieldBlocked, void())
        GAME_RECORDER_ADD(ChargesRefilled, void())
        GAME_RECORDER_ADD(ChargeUsed, void())
        GAME_RECORDER_ADD(ItemFound, void())
        GAME_RECORDER_ADD(SecretFound, void())
        GAME_RECORDER_ADD(CoinsChanged, void(int32_t))
#undef GAME_RECORDER_ADD
    }
    ~EventRecorder()
    {
        // The session's events are cleared by the fixture between tests.
        Log().clear();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& entry : Log())
            names.push_back(entry.name);
        return names;
    }
    const std::vector<Entry>& Entries() const { return Log(); }
    void Clear() { Log().clear(); }

private:
    // Static because the thunks have no recorder to reach. Two recorders alive at once would share
    // this log, and either one's constructor or destructor empties it for both.
    static std::vector<Entry>& Log()
    {
        static std::vector<Entry> s_Log;
        return s_Log;
    }
    static void Note(std::string name) { Log().push_back({std::move(name), GetActiveClockTime()}); }

    template<class Signature>
    struct Handler;
    // Splits a signature such as void(bool) into its argument types, so that a thunk whose
    // parameters differ from the event's does not compile.
    template<class... A>
    struct Handler<void(A...)>
    {
        template<void (*Fn)(A...)>
        static Durnex::Ref<Durnex::Delegate<void(A...)>> For()
        {
            return Durnex::Delegate<void(A...)>::template Create<Fn>();
        }
    };

// The entry's text is the event's name stringized, so it matches the subscription list exactly.
#define GAME_RECORDER_PLAIN(name)                                                                                      \
    static void Thunk##name() { Note(#name); }
    GAME_RECORDER_PLAIN(PlayerStarted)
    GAME_RECORDER_PLAIN(PlayerDied)
    GAME_RECORDER_PLAIN(LevelCompleted)
    GAME_RECORDER_PLAIN(DeathReload)
    GAME_RECORDER_PLAIN(MainMenuRequested)
    GAME_RECORDER_PLAIN(NextLevelRequested)
    GAME_RECORDER_PLAIN(RestartRequested)
    GAME_RECORDER_PLAIN(LevelLoadRequested)
    GAME_RECORDER_PLAIN(Damaged)
    GAME_RECORDER_PLAIN(Healed)
    GAME_RECORDER_PLAIN(ShieldBlocked)
    GAME_RECORDER_PLAIN(ChargesRefilled)
    GAME_RECORDER_PLAIN(ChargeUsed)
    GAME_RECORDER_PLAIN(ItemFound)
    GAME_RECORDER_PLAIN(SecretFound)
#undef GAME_RECORDER_PLAIN
    static void ThunkPauseChanged(bool paused) { Note(std::string("PauseChanged(") + (paused ? "true" : "false") + ")"); }
    static void ThunkCoinsChanged(int32_t coins) { Note("CoinsChanged(" + std::to_string(coins) + ")"); }
};
