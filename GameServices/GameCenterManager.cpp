/*
 * Turns the messages of the game-service package into events for game scripts. A message calls the
 * handler of its name with one text; the handler decodes that text into records, values or nothing
 * at all, and raises the matching static event. The events come from one macro list,
 * GAME_CENTER_EVENTS, which is expanded here to define, count, clear and register them, so these
 * four stay in step. Subscribing through an add_ method first makes sure that the receiver object
 * exists. The handlers, in contrast, are listed by hand in the registration at the end.
 */
#include "GameServices/GameCenterManager.h"
#include <string>
#include "GameServices/GameCenterText.h"
#include "GameServices/GameServiceManagerBase.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace GameCenter
{
namespace
{
// Set by the first add_ or remove_ of any event and cleared by ResetStatics. One flag serves all
// the events, because they share one receiver.
bool s_ClassInitialised = false;

// The parsed JSON array as script values, or null when the payload is no
// JSON array (these two events pass on whatever parsed).
Ref<ValueList> ValuesOrNull(const Ref<String>& payload)
{
    JsonValue array;
    // A text that does not parse and one that parses to something other than an array end the same
    // way, as null. The text "[]" is different: it gives a list with no items.
    if (!ParseJson(Durnex::StringToUtf8(payload), &array, nullptr) || array.type != JsonValue::kArray)
        return Ref<ValueList>();
    Ref<ValueList> values = Durnex::New<ValueList>();
    for (const JsonValue& item : array.items)
    {
        // The array [null, true, "a", {"b":1}] becomes null, a boxed true, the string "a" and the
        // string {"b":1}. Subscribers have to look at the type of each item.
        switch (item.type)
        {
        case JsonValue::kNull: values->Add(Ref<System::Object>()); break;
        case JsonValue::kBool: values->Add(Durnex::Box(item.boolean)); break;
        case JsonValue::kNumber: values->Add(Durnex::Box(item.number)); break;
        case JsonValue::kString: values->Add(TextOfBytes(item.text)); break;
        // Nested arrays and objects are not unfolded; they are written back as JSON text, so a
        // subscriber that needs their content must parse it again.
        default: values->Add(TextOfBytes(WriteJson(item))); break;
        }
    }
    return values;
}

// The way by which the handlers raise their events. Signature is deduced from the event, so a
// handler that passes arguments its event does not take fails to compile.
template<class Signature, class... A>
void Raise(const Durnex::Event<Signature>& event, A&&... args)
{
    event.Raise(std::forward<A>(args)...);
}
} // namespace

// The obsolete events are defined, cleared and registered like the others.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#define GAME_CENTER_DEFINE_EVENT(name, Signature, Note)                                                                          \
    Durnex::Event<Signature> GameCenterManager::name;                                                                      \
    void GameCenterManager::add_##name(Ref<Durnex::Delegate<Signature>> handler)                                          \
    {                                                                                                                      \
        EnsureInstance();                                                                                                  \
        name.Add(handler);                                                                                                 \
    }                                                                                                                      \
    void GameCenterManager::remove_##name(Ref<Durnex::Delegate<Signature>> handler)                                       \
    {                                                                                                                      \
        EnsureInstance();                                                                                                  \
        name.Remove(handler);                                                                                              \
    }
// For achievementsLoadedEvent this makes the static field, add_achievementsLoadedEvent and
// remove_achievementsLoadedEvent. A new event is added to the list alone, but it still needs a
// handler that raises it.
GAME_CENTER_EVENTS(GAME_CENTER_DEFINE_EVENT)
#undef GAME_CENTER_DEFINE_EVENT

int GameCenterEventCount()
{
#define GAME_CENTER_COUNT_EVENT(name, Signature, Note) +1
    // Each event adds "+1" to the expression, so three events would give 0 +1 +1 +1 = 3. The
    // leading 0 keeps the line valid for an empty list. The sum is a constant and does not depend
    // on subscribers.
    return 0 GAME_CENTER_EVENTS(GAME_CENTER_COUNT_EVENT);
#undef GAME_CENTER_COUNT_EVENT
}

void GameCenterManager::EnsureInstance()
{
    // As a class initialiser: once, on the first use of a static member.
    if (s_ClassInitialised)
        return;
    // Set before the receiver is made, so a subscription that happens while it is being made
    // returns at once instead of starting a second round.
    s_ClassInitialised = true;
    // The same name as the class is registered under at the end of the file; keep the two alike
    // when renaming.
    GameServiceManagerBase::EnsureReceiver("GameCenterManager");
}

void GameCenterManager::ResetStatics()
{
// Drops the subscribers of every event in the list. The flag is cleared as well, so the next add_
// or remove_ ensures the receiver again; without that, new subscribers could wait on a receiver
// that is gone.
#define GAME_CENTER_CLEAR_EVENT(name, Signature, Note) name.Clear();
    GAME_CENTER_EVENTS(GAME_CENTER_CLEAR_EVENT)
#undef GAME_CENTER_CLEAR_EVENT
    s_ClassInitialised = false;
}

// ---- Plain texts -------------------------------------------------------------------
void GameCenterManager::loadPlayerDataDidFail(Ref<String> payload) { Raise(loadPlayerDataFailedEvent, payload); }
// In this group the payload goes to the subscribers unchanged, with no parsing, so an error text
// arrives just as the package sent it.
void GameCenterManager::playerAuthenticationFailed(Ref<String> payload) { Raise(playerAuthenticationFailedEvent, payload); }
// Also a success in this group: the photo event carries the message's text as it is, not an image.
void GameCenterManager::loadProfilePhotoDidLoad(Ref<String> payload) { Raise(profilePhotoLoadedEvent, payload); }
void GameCenterManager::loadProfilePhotoDidFail(Ref<String> payload) { Raise(loadProfilePhotoFailedEvent, payload); }
void GameCenterManager::generateIdentityVerificationSignatureFailed(Ref<String> payload)
{
    Raise(generateIdentityVerificationSignatureFailedEvent, payload);
}
// The counterpart of categoriesDidLoad; the pair does not share a name stem.
void GameCenterManager::loadCategoryTitlesDidFail(Ref<String> payload) { Raise(loadCategoryTitlesFailedEvent, payload); }
void GameCenterManager::reportScoreDidFail(Ref<String> payload) { Raise(reportScoreFailedEvent, payload); }
void GameCenterManager::reportScoreDidFinish(Ref<String> payload) { Raise(reportScoreFinishedEvent, payload); }
void GameCenterManager::retrieveScoresDidFail(Ref<String> payload) { Raise(retrieveScoresFailedEvent, payload); }
// The handler says PlayerId and its event PlayerIds. Handler and event names differ in many
// places, so the pairing is what is written here and cannot be derived from the names.
void GameCenterManager::retrieveScoresForPlayerIdDidFail(Ref<String> payload) { Raise(retrieveScoresForPlayerIdsFailedEvent, payload); }
void GameCenterManager::reportAchievementDidFail(Ref<String> payload) { Raise(reportAchievementFailedEvent, payload); }
void GameCenterManager::reportAchievementDidFinish(Ref<String> payload) { Raise(reportAchievementFinishedEvent, payload); }
void GameCenterManager::loadAchievementsDidFail(Ref<String> payload) { Raise(loadAchievementsFailedEvent, payload); }
void GameCenterManager::resetAchievementsDidFail(Ref<String> payload) { Raise(resetAchievementsFailedEvent, payload); }
// MetaData in the handler is spelled differently from Metadata in the event. The handler's
// spelling is also its registered name, so evening it out would change the name a message has to
// use.
void GameCenterManager::retrieveAchievementsMetaDataDidFail(Ref<String> payload) { Raise(retrieveAchievementMetadataFailedEvent, payload); }
void GameCenterManager::selectChallengeablePlayerIDsDidFail(Ref<String> payload) { Raise(selectChallengeablePlayerIdsFailedEvent, payload); }
void GameCenterManager::challengesFailedToLoad(Ref<String> payload) { Raise(challengesFailedToLoadEvent, payload); }

// ---- No argument -----------------------------------------------------------------------
// The alias that comes with a sign-in is dropped.
void GameCenterManager::playerDidAuthenticate(Ref<String>) { Raise(playerAuthenticatedEvent); }
// The text is unused, but the parameter stays so that this handler has the same form as the
// others, which all take one string.
void GameCenterManager::playerDidLogOut(Ref<String>) { Raise(playerLoggedOutEvent); }
void GameCenterManager::playerAuthenticationRequired(Ref<String>) { Raise(playerAuthenticationRequiredEvent); }
void GameCenterManager::gameCenterDisabled(Ref<String>) { Raise(gameCenterDisabledEvent); }
void GameCenterManager::resetAchievementsDidFinish(Ref<String>) { Raise(resetAchievementsFinishedEvent); }
void GameCenterManager::challengeNotIssued(Ref<String>) { Raise(challengeNotIssuedEvent); }

// ---- Records ------------------------------------------------------------------------------
// Lists are decoded first: a payload that does not decode fails the handler
// (the message dispatch logs it) whether or not anyone listens.
void GameCenterManager::loadPlayerDataDidLoad(Ref<String> payload)
{
    // One event for the whole payload, not one for each player. If FromJson throws, Raise is not
    // reached and subscribers hear nothing, not even of the entries that were fine.
    auto list = GameCenterPlayerRecord::FromJson(payload);
    Raise(playerDataLoadedEvent, list);
}
void GameCenterManager::categoriesDidLoad(Ref<String> payload)
{
    auto list = GameCenterLeaderboardRecord::FromJson(payload);
    Raise(categoriesLoadedEvent, list);
}
void GameCenterManager::achievementsDidLoad(Ref<String> payload)
{
    // A payload with 1000 achievements leads to one raise with a list of 1000 records, the case
    // that the benchmark measures. All subscribers are handed the same list.
    auto list = GameCenterAchievementRecord::FromJson(payload);
    Raise(achievementsLoadedEvent, list);
}
void GameCenterManager::achievementMetadataDidLoad(Ref<String> payload)
{
    auto list = GameCenterAchievementInfoRecord::FromJson(payload);
    Raise(achievementMetadataLoadedEvent, list);
}
void GameCenterManager::challengesLoaded(Ref<String> payload)
{
    auto list = GameCenterChallengeRecord::FromJson(payload);
    Raise(challengesLoadedEvent, list);
}
void GameCenterManager::retrieveScoresDidLoad(Ref<String> payload)
{
    // A single score list object, where the handlers above pass a list of records.
    auto scores = GameCenterScoreList::FromJson(payload);
    Raise(scoresLoadedEvent, scores);
}
void GameCenterManager::retrieveScoresForPlayerIdDidLoad(Ref<String> payload)
{
    // Decoded just like the answer above but raised on its own event, so a subscriber can tell
    // scores asked for by player from a general request.
    auto scores = GameCenterScoreList::FromJson(payload);
    Raise(scoresForPlayerIdsLoadedEvent, scores);
}
void GameCenterManager::localPlayerDidSelectChallenge(Ref<String> payload)
{
    // FromJsonText reads one challenge, while the FromJson used by challengesLoaded reads a list.
    // The two payload shapes are not interchangeable.
    auto challenge = GameCenterChallengeRecord::FromJsonText(payload);
    Raise(localPlayerSelectedChallengeEvent, challenge);
}
void GameCenterManager::localPlayerDidReceiveChallenge(Ref<String> payload)
{
    auto challenge = GameCenterChallengeRecord::FromJsonText(payload);
    Raise(localPlayerReceivedChallengeEvent, challenge);
}
void GameCenterManager::localPlayerDidCompleteChallenge(Ref<String> payload)
{
    auto challenge = GameCenterChallengeRecord::FromJsonText(payload);
    Raise(localPlayerCompletedChallengeEvent, challenge);
}
void GameCenterManager::remotePlayerDidCompleteChallenge(Ref<String> payload)
{
    // Same decoding as for the local player's challenges; only the event tells the subscriber
    // whose completion it was.
    auto challenge = GameCenterChallengeRecord::FromJsonText(payload);
    Raise(remotePlayerCompletedChallengeEvent, challenge);
}
void GameCenterManager::generateIdentityVerificationSignatureSucceeded(Ref<String> payload)
{
    // The payload has to be an object here, since its members become the keys of the dictionary.
    JsonValue object = ParsePayload(payload.Get(), JsonValue::kObject);
    Ref<TextDictionary> texts = Durnex::New<TextDictionary>();
    // Strings are taken as their bare text and other values as JSON: {"a":"x","n":5} gives "x" for
    // a and "5" for n. Without the test of the type, "x" would be stored with its quotes. Values
    // are set by key, so a repeated key keeps the last one.
    for (const auto& member : object.members)
        texts->set_Item(TextOfBytes(member.first),
                        TextOfBytes(member.second.type == JsonValue::kString ? member.second.text : WriteJson(member.second)));
    Raise(generateIdentityVerificationSignatureSucceededEvent, texts);
}

// ---- Untyped values -------------------------------------------------------------------------
void GameCenterManager::selectChallengeablePlayerIDsDidFinish(Ref<String> payload)
{
    // The event is raised even when the payload is no array, and its argument is then null.
    // Subscribers must check for that; the record handlers do not raise at all for a payload that
    // fails to decode.
    Raise(selectChallengeablePlayerIdsFinishedEvent, ValuesOrNull(payload));
}
void GameCenterManager::challengeIssuedSuccessfully(Ref<String> payload)
{
    // Follows the same rule: null stands for an unreadable payload and an empty list for an empty
    // array.
    Raise(challengeIssuedEvent, ValuesOrNull(payload));
}

void RegisterGameCenterManagerClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    // The base class is registered first because Parent below needs its Class. It takes the
    // behaviour class as its own parent argument, so the caller must have that one ready.
    Class* base = GameServiceManagerBase::RegisterClass(image, durnexBehaviour);
    ClassBuilder<GameCenterManager> builder(image, "", "GameCenterManager");
    builder.Parent(base);
// Registers three members for each event: the field, marked private, and its add_ and remove_
// methods. Scripts are meant to subscribe through the methods, which ensure the receiver, and not
// through the field.
#define GAME_CENTER_REGISTER_EVENT(name, Signature, Note)                                                                        \
    builder.StaticField(#name, &GameCenterManager::name, {.flags = kFieldPrivate});                                       \
    builder.Method<&GameCenterManager::add_##name>("add_" #name);                                                         \
    builder.Method<&GameCenterManager::remove_##name>("remove_" #name);
    // Covers the events only. The handlers follow one by one, each registered under its C++ name,
    // so a new handler needs its own line there or a message of that name finds no method in the
    // class.
    GAME_CENTER_EVENTS(GAME_CENTER_REGISTER_EVENT)
#undef GAME_CENTER_REGISTER_EVENT
#define GAME_CENTER_HANDLER(name) builder.Method<&GameCenterManager::name>(#name);
    GAME_CENTER_HANDLER(loadPlayerDataDidFail)
    GAME_CENTER_HANDLER(loadPlayerDataDidLoad)
    GAME_CENTER_HANDLER(playerDidAuthenticate)
    GAME_CENTER_HANDLER(playerAuthenticationFailed)
    GAME_CENTER_HANDLER(playerDidLogOut)
    GAME_CENTER_HANDLER(playerAuthenticationRequired)
    GAME_CENTER_HANDLER(gameCenterDisabled)
    GAME_CENTER_HANDLER(loadProfilePhotoDidLoad)
    GAME_CENTER_HANDLER(loadProfilePhotoDidFail)
    GAME_CENTER_HANDLER(generateIdentityVerificationSignatureSucceeded)
    GAME_CENTER_HANDLER(generateIdentityVerificationSignatureFailed)
    GAME_CENTER_HANDLER(loadCategoryTitlesDidFail)
    GAME_CENTER_HANDLER(categoriesDidLoad)
    GAME_CENTER_HANDLER(reportScoreDidFail)
    GAME_CENTER_HANDLER(reportScoreDidFinish)
    GAME_CENTER_HANDLER(retrieveScoresDidFail)
    GAME_CENTER_HANDLER(retrieveScoresDidLoad)
    GAME_CENTER_HANDLER(retrieveScoresForPlayerIdDidFail)
    GAME_CENTER_HANDLER(retrieveScoresForPlayerIdDidLoad)
    GAME_CENTER_HANDLER(reportAchievementDidFail)
    GAME_CENTER_HANDLER(reportAchievementDidFinish)
    GAME_CENTER_HANDLER(loadAchievementsDidFail)
    GAME_CENTER_HANDLER(achievementsDidLoad)
    GAME_CENTER_HANDLER(resetAchievementsDidFail)
    GAME_CENTER_HANDLER(resetAchievementsDidFinish)
    GAME_CENTER_HANDLER(retrieveAchievementsMetaDataDidFail)
    GAME_CENTER_HANDLER(achievementMetadataDidLoad)
    GAME_CENTER_HANDLER(selectChallengeablePlayerIDsDidFail)
    GAME_CENTER_HANDLER(selectChallengeablePlayerIDsDidFinish)
    GAME_CENTER_HANDLER(localPlayerDidSelectChallenge)
    GAME_CENTER_HANDLER(localPlayerDidReceiveChallenge)
    GAME_CENTER_HANDLER(localPlayerDidCompleteChallenge)
    GAME_CENTER_HANDLER(remotePlayerDidCompleteChallenge)
    GAME_CENTER_HANDLER(challengesLoaded)
    GAME_CENTER_HANDLER(challengesFailedToLoad)
    GAME_CENTER_HANDLER(challengeIssuedSuccessfully)
    GAME_CENTER_HANDLER(challengeNotIssued)
#undef GAME_CENTER_HANDLER
    builder.Build();
}
} // namespace GameCenter
