/*
 * Passes the answers of the game-service package on to any number of subscribers through static
 * events. An answer arrives at the handler that bears its name, as one text payload; the handler
 * then raises an event whose signature says what subscribers get: the text, a decoded record or
 * list, or nothing. Because the events are static, a subscriber needs no reference to the receiver
 * object, and its handler stays subscribed until it is removed or ResetStatics runs. The event
 * list is a macro, so that other code can expand the same rows and stay in step with the
 * declarations here.
 */
#pragma once
#include "GameServices/GameCenterRecords.h"
#include "GameServices/GameServiceManagerBase.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"

// The receiver of the game-service package's answers: one script component
// on the object "GameCenterManager" with one handler per answer, named like
// the answer. Each handler raises one static event, with the payload as it
// came, with the record decoded from it, or with nothing. The first
// subscription to any event creates the receiver.

namespace GameCenter
{
// Event signatures; the handlers are delegates of these.
using TextEvent = void(Ref<String>);
using PlainEvent = void();
using PlayerListEvent = void(Ref<ScriptList<Ref<GameCenterPlayerRecord>>>);
using LeaderboardListEvent = void(Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>>);
using AchievementListEvent = void(Ref<ScriptList<Ref<GameCenterAchievementRecord>>>);
using AchievementInfoListEvent = void(Ref<ScriptList<Ref<GameCenterAchievementInfoRecord>>>);
using ChallengeListEvent = void(Ref<ScriptList<Ref<GameCenterChallengeRecord>>>);
using ChallengeEvent = void(Ref<GameCenterChallengeRecord>);
using ScoreListEvent = void(Ref<GameCenterScoreList>);
using TextDictionary = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>;
using TextDictionaryEvent = void(Ref<TextDictionary>);
using ValueList = ScriptList<Ref<System::Object>>;
using ValueListEvent = void(Ref<ValueList>);

// Every event with its signature and, for the two that are never raised,
// the note that marks them obsolete.
#define GAME_CENTER_EVENTS(X)                                                                                          \
    X(loadPlayerDataFailedEvent, TextEvent, )                                                                          \
    X(playerDataLoadedEvent, PlayerListEvent, )                                                                        \
    X(playerAuthenticatedEvent, PlainEvent, )                                                                          \
    X(playerAuthenticationFailedEvent, TextEvent, )                                                                    \
    X(playerLoggedOutEvent, PlainEvent, )                                                                              \
    X(playerAuthenticationRequiredEvent, PlainEvent, )                                                                 \
    X(gameCenterDisabledEvent, PlainEvent, )                                                                           \
    X(profilePhotoLoadedEvent, TextEvent, )                                                                            \
    X(loadProfilePhotoFailedEvent, TextEvent, )                                                                        \
    X(generateIdentityVerificationSignatureSucceededEvent, TextDictionaryEvent, )                                      \
    X(generateIdentityVerificationSignatureFailedEvent, TextEvent, )                                                   \
    X(loadCategoryTitlesFailedEvent, TextEvent, )                                                                      \
    X(categoriesLoadedEvent, LeaderboardListEvent, )                                                                   \
    X(reportScoreFailedEvent, TextEvent, )                                                                             \
    X(reportScoreFinishedEvent, TextEvent, )                                                                           \
    X(retrieveScoresFailedEvent, TextEvent, )                                                                          \
    X(scoresLoadedEvent, ScoreListEvent, )                                                                             \
    X(retrieveScoresForPlayerIdFailedEvent, TextEvent, [[deprecated("use retrieveScoresForPlayerIdsFailedEvent")]])    \
    X(scoresForPlayerIdLoadedEvent, ScoreListEvent, [[deprecated("use scoresForPlayerIdsLoadedEvent")]])               \
    X(retrieveScoresForPlayerIdsFailedEvent, TextEvent, )                                                              \
    X(scoresForPlayerIdsLoadedEvent, ScoreListEvent, )                                                                 \
    X(reportAchievementFailedEvent, TextEvent, )                                                                       \
    X(reportAchievementFinishedEvent, TextEvent, )                                                                     \
    X(loadAchievementsFailedEvent, TextEvent, )                                                                        \
    X(achievementsLoadedEvent, AchievementListEvent, )                                                                 \
    X(resetAchievementsFailedEvent, TextEvent, )                                                                       \
    X(resetAchievementsFinishedEvent, PlainEvent, )                                                                    \
    X(retrieveAchievementMetadataFailedEvent, TextEvent, )                                                             \
    X(achievementMetadataLoadedEvent, AchievementInfoListEvent, )                                                      \
    X(selectChallengeablePlayerIdsFailedEvent, TextEvent, )                                                            \
    X(selectChallengeablePlayerIdsFinishedEvent, ValueListEvent, )                                                     \
    X(localPlayerSelectedChallengeEvent, ChallengeEvent, )                                                             \
    X(localPlayerReceivedChallengeEvent, ChallengeEvent, )                                                             \
    X(localPlayerCompletedChallengeEvent, ChallengeEvent, )                                                            \
    X(remotePlayerCompletedChallengeEvent, ChallengeEvent, )                                                           \
    X(challengesLoadedEvent, ChallengeListEvent, )                                                                     \
    X(challengesFailedToLoadEvent, TextEvent, )                                                                        \
    X(challengeIssuedEvent, ValueListEvent, )                                                                          \
    X(challengeNotIssuedEvent, PlainEvent, )

// The class has two sides. The static side holds the events and their add and remove functions,
// and is what game code uses. The instance side is the handlers, which need a live component
// because the answers are delivered to an object. EnsureInstance joins the two: without a receiver
// object, subscribers would wait for events that nothing raises.
class GameCenterManager : public GameServiceManagerBase
{
public:
// One row becomes three static members. For example, X(scoresLoadedEvent, ScoreListEvent, )
// declares the event scoresLoadedEvent with add_scoresLoadedEvent and remove_scoresLoadedEvent.
// Note stands before the event alone, so a deprecated row warns where the event itself is named,
// but not where its add or remove function is called. Signatures are passed as alias names because
// a comma between template arguments, as in the string dictionary, would split the macro's
// arguments.
#define GAME_CENTER_DECLARE_EVENT(name, Signature, Note)                                                                  \
    Note static Durnex::Event<Signature> name;                                                                            \
    static void add_##name(Ref<Durnex::Delegate<Signature>> handler);                                                     \
    static void remove_##name(Ref<Durnex::Delegate<Signature>> handler);
    // This only declares the members. A new row also needs a definition of the event and of its
    // two functions in a source file, and a handler if an answer is to raise it. The list has 39
    // rows and the class 37 handlers; the difference is the two deprecated rows.
    GAME_CENTER_EVENTS(GAME_CENTER_DECLARE_EVENT)
#undef GAME_CENTER_DECLARE_EVENT

    // The class initialiser: makes the receiver object when none exists.
    static void EnsureInstance();
    // Forgets every handler and the initialiser's run (engine restarts).
    static void ResetStatics();

    // Handlers, named like the answers.
    void loadPlayerDataDidFail(Ref<String> payload);
    // playerDataLoadedEvent carries the list type that GameCenterPlayerRecord::FromJson returns,
    // which is read from a JSON array. An empty array gives an empty list, not null.
    void loadPlayerDataDidLoad(Ref<String> payload);
    // A PlainEvent has no parameter, so the payload cannot reach subscribers. The handler takes
    // one all the same, because all handlers share one signature.
    void playerDidAuthenticate(Ref<String> payload);
    // Where answer and event would have the same name, the suffix "Event" keeps them apart: a
    // class cannot have a data member and a method of one name.
    void playerAuthenticationFailed(Ref<String> payload);
    void playerDidLogOut(Ref<String> payload);
    void playerAuthenticationRequired(Ref<String> payload);
    void gameCenterDisabled(Ref<String> payload);
    void loadProfilePhotoDidLoad(Ref<String> payload);
    void loadProfilePhotoDidFail(Ref<String> payload);
    // The event's type is a dictionary from string to string, not a record, so subscribers look
    // the values up by key.
    void generateIdentityVerificationSignatureSucceeded(Ref<String> payload);
    void generateIdentityVerificationSignatureFailed(Ref<String> payload);
    void loadCategoryTitlesDidFail(Ref<String> payload);
    // GameCenterLeaderboardRecord::FromJson reads this kind of list from one JSON object with a
    // member per leaderboard, unlike the player and achievement lists, which come from arrays.
    void categoriesDidLoad(Ref<String> payload);
    void reportScoreDidFail(Ref<String> payload);
    void reportScoreDidFinish(Ref<String> payload);
    void retrieveScoresDidFail(Ref<String> payload);
    // ScoreListEvent carries a single GameCenterScoreList, which holds the category beside the
    // list of scores.
    void retrieveScoresDidLoad(Ref<String> payload);
    void retrieveScoresForPlayerIdDidFail(Ref<String> payload);
    void retrieveScoresForPlayerIdDidLoad(Ref<String> payload);
    void reportAchievementDidFail(Ref<String> payload);
    void reportAchievementDidFinish(Ref<String> payload);
    void loadAchievementsDidFail(Ref<String> payload);
    void achievementsDidLoad(Ref<String> payload);
    void resetAchievementsDidFail(Ref<String> payload);
    void resetAchievementsDidFinish(Ref<String> payload);
    // The spelling differs from that of retrieveAchievementMetadataFailedEvent. The handler
    // follows the answer's name, so bringing the two into line here would break the match with the
    // answer.
    void retrieveAchievementsMetaDataDidFail(Ref<String> payload);
    void achievementMetadataDidLoad(Ref<String> payload);
    void selectChallengeablePlayerIDsDidFail(Ref<String> payload);
    // ValueListEvent hands over plain objects, so a subscriber must cast each element before using
    // it.
    void selectChallengeablePlayerIDsDidFinish(Ref<String> payload);
    // The four handlers for a selected, received or completed challenge each have an event with
    // one challenge record, while challengesLoadedEvent carries a list of them.
    void localPlayerDidSelectChallenge(Ref<String> payload);
    void localPlayerDidReceiveChallenge(Ref<String> payload);
    void localPlayerDidCompleteChallenge(Ref<String> payload);
    void remotePlayerDidCompleteChallenge(Ref<String> payload);
    void challengesLoaded(Ref<String> payload);
    void challengesFailedToLoad(Ref<String> payload);
    void challengeIssuedSuccessfully(Ref<String> payload);
    void challengeNotIssued(Ref<String> payload);
};

// The number of static events.
int GameCenterEventCount();

// Registers the manager base and GameCenterManager (under the engine's
// DurnexBehaviour) in the image.
void RegisterGameCenterManagerClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour);
} // namespace GameCenter
