#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted stand-in for the system's social game kit. Nothing here talks to
// a service: the sign-in outcome, the stored achievements and the error of
// each operation are set up beforehand, and every call is recorded. Like the
// real kit it never completes inside a call: completions wait for
// `PumpCompletions` (main-thread delivery) or run on the kit's worker thread.
class SocialKit
{
public:
    enum class SignInOutcome
    {
        kAccepted,      // the player is signed in
        kRefused,       // an error with the scripted description
        kDisabled,      // no view, no error, not signed in
        kLoginViewOffered, // a sign-in view is offered
    };
    enum class Delivery
    {
        kMainThreadPump,
        kWorkerThread,
    };
    enum Operation
    {
        kOpLoadAchievements,
        kOpReportAchievements,
        kOpResetAchievements,
        kOpReportScores,
        kOpLoadFriends,
        kOpLoadRecentPlayers,
        kOpLoadPlayers,
        kOpLoadPhoto,
        kOpIdentitySignature,
        kOpLoadLeaderboards,
        kOpLoadScores,
        kOpLoadAchievementDescriptions,
        kOpLoadDescriptionImage,
        kOpLoadChallenges,
        kOpSelectChallengeablePlayers,
        kOpCount,
    };

    struct Achievement
    {
        std::string identifier;
        double percentComplete = 0;
        bool completed = false;
        bool hidden = false;
        bool hasLastReportedDate = false;
        double lastReportedDate = 0; // seconds since 1970
    };
    struct Report
    {
        std::string identifier;
        double percent;
        bool showsCompletionBanner;
    };
    struct Score
    {
        std::string leaderboard; // empty: not given
        int64_t value;
        uint64_t context;
    };
    struct Banner
    {
        std::string title; // empty: not given
        std::string message;
        float duration;
    };
    // A player the service knows. An empty alias is a player without one;
    // an empty display name means the kit offers none.
    struct Player
    {
        std::string playerId;
        std::string alias;
        std::string displayName;
        bool isFriend = false;
        std::vector<uint8_t> photo; // PNG bytes; empty: no photo
    };
    struct Leaderboard
    {
        std::string identifier;
        std::string title;
    };
    // A score on a leaderboard; ranks are worked out per query.
    struct LeaderboardScore
    {
        std::string leaderboard;
        std::string playerId;
        int64_t value = 0;
        uint64_t context = 0;
        double date = 0; // seconds since 1970
        int32_t rank = 0; // set in query results (1 = best)
        std::string formattedValue; // set in query results
    };
    // A leaderboard query: the leaderboard ("" = the default one), friends
    // only or everyone, the time scope (0 today, 1 week, 2 all time), the
    // rank range (1-based, inclusive) and, when not empty, only these players.
    struct ScoreQuery
    {
        std::string leaderboard;
        bool friendsOnly = false;
        int32_t timeScope = 2;
        int32_t first = 1;
        int32_t last = 25;
        std::vector<std::string> playerIds;
    };
    struct ScoreResult
    {
        std::vector<LeaderboardScore> scores;
        std::string leaderboard;
        std::string title;
        int32_t maxRange = 0;
        // The local player's best score in the query's scope, when there is one.
        bool hasLocalPlayerScore = false;
        LeaderboardScore localPlayerScore;
    };
    struct AchievementDescription
    {
        std::string identifier;
        std::string title;
        std::string achievedDescription;
        std::string unachievedDescription;
        bool hidden = false;
        bool replayable = false;
        int32_t maximumPoints = 0;
        std::vector<uint8_t> image; // PNG bytes; empty: no image
    };
    struct Challenge
    {
        std::string issuingPlayerId;
        std::string receivingPlayerId;
        int32_t state = 0;
        double issueDate = 0;
        double completionDate = 0;
        std::string message;
        uint64_t hash = 0;
        bool isScoreChallenge = false;
        LeaderboardScore score; // score challenges
        Achievement achievement; // achievement challenges
    };
    struct IdentitySignature
    {
        std::string publicKeyUrl;
        std::vector<uint8_t> signature;
        std::vector<uint8_t> salt;
        uint64_t timestamp = 0;
    };
    // The challenge events the kit raises to the registered listener.
    enum class ChallengeEvent
    {
        kLocalPlayerSelected,
        kLocalPlayerReceived,
        kLocalPlayerCompleted,
        kRemotePlayerCompleted,
    };
    using ChallengeListener = std::function<void(ChallengeEvent, const Challenge&)>;

    // A presented view: a sign-in view (kind "login"), a game-service view
    // (kind "gameCenter") or a challenge compose view (kind "challenge").
    struct PresentedView
    {
        std::string kind;
        int32_t viewState = 0;
        int32_t requestedTimeScope = -1; // what the caller asked for
        int32_t timeScope = -1; // -1: not set on the view
        std::string leaderboard; // empty: not set
        std::function<void()> onFinished; // the view's delegate
        // Compose views: the players asked for, the message, and what runs
        // when the player sends (the players issued) or cancels (null).
        std::vector<std::string> players;
        std::string message;
        Challenge challenge; // the score or achievement offered
        std::function<void(const std::vector<std::string>* issued)> onComposed;
    };

    // What the authenticate handler gets: a view to present, an error, or
    // neither (then `IsAuthenticated` tells signed in from disabled).
    struct SignInAnswer
    {
        bool loginViewOffered = false;
        bool hasError = false;
        std::string errorDescription;
    };

    static SocialKit& Get();
    // Back to a signed-out player with nothing stored; waits for the worker.
    void Reset();

    // ---- Script -------------------------------------------------------------
    void ScriptSignIn(SignInOutcome outcome, const std::string& errorDescription = "");
    void SetLocalPlayer(const std::string& alias, const std::string& playerId, bool underage);
    // The error the next calls of the operation complete with ("" = none).
    void SetError(Operation operation, const std::string& description);
    void SetDelivery(Delivery delivery);
    void StoreAchievement(const Achievement& achievement);
    // The player finishes the presented sign-in view: signs in and raises the
    // authentication-changed notification (queued like a completion).
    void CompleteLoginView();
    // The player signs out: the notification is raised (queued).
    void SignOut();
    // Players the service knows; the friends are those marked so.
    void StorePlayer(const Player& player);
    void SetRecentPlayers(const std::vector<std::string>& playerIds);
    // Whether profile photos exist on this system (they do by default).
    void SetPhotosSupported(bool supported);
    void StoreLeaderboard(const Leaderboard& leaderboard);
    void StoreScore(const LeaderboardScore& score);
    void StoreAchievementDescription(const AchievementDescription& description);
    void StoreReceivedChallenge(const Challenge& challenge);
    void SetIdentitySignature(const IdentitySignature& signature);
    // Which of the asked players can be challenged for an achievement.
    void SetChallengeablePlayers(const std::vector<std::string>& playerIds);
    // The listener hears a challenge event (queued like a completion).
    void RaiseChallengeEvent(ChallengeEvent event, const Challenge& challenge);
    // The player sends (true) or cancels the top compose view.
    void FinishComposeView(bool send);
    // The time the kit's "today" and "this week" count from (seconds since
    // 1970; the wall clock when never set).
    void SetNow(double secondsSince1970);
    // Whether the kit's framework is on this system at all (it is by
    // default), and single classes that its loader does not find.
    void SetKitPresent(bool present);
    void SetClassMissing(const std::string& className);
    // The system's version text ("7.0" by default).
    void SetSystemVersion(const std::string& version);

    // ---- The kit's interface -------------------------------------------------
    // Where the system keeps the kit's framework bundle.
    static constexpr const char* kFrameworkPath = "/System/Library/Frameworks/GameKit.framework";
    // Loads the framework bundle at `path`, as a program that links the kit
    // at run time does before it looks its classes up: true when the kit is
    // on this system and `path` is its bundle. Every attempt is recorded.
    bool LoadFramework(const std::string& path);
    // The paths of every framework load asked for, in order.
    std::vector<std::string> FrameworkLoads() const;
    // The kit's classes by name, as a program that loads the framework at run
    // time finds them: "GKLeaderboardViewController", "GKScore",
    // "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer",
    // "GKAchievementViewController", "GKLocalPlayer". Other names, and every
    // name while the kit is absent, are not found.
    bool HasClass(const std::string& className) const;
    std::string SystemVersion() const;
    bool IsAuthenticated() const;
    std::string Alias() const;
    std::string PlayerId() const;
    bool IsUnderage() const;
    void SetAuthenticateHandler(std::function<void(const SignInAnswer&)> handler);
    void ObserveAuthenticationChanged(std::function<void()> observer);
    void LoadAchievements(std::function<void(const std::vector<Achievement>&, const std::string* error)> completion);
    void ReportAchievement(const std::string& identifier, double percent, bool showsCompletionBanner,
                           std::function<void(const std::string* error)> completion);
    void ResetAchievements(std::function<void(const std::string* error)> completion);
    void ReportScore(const Score& score, std::function<void(const std::string* error)> completion);
    void ShowBanner(const Banner& banner, std::function<void()> completion);
    void LoadFriendIds(std::function<void(const std::vector<std::string>&, const std::string* error)> completion);
    void LoadRecentPlayerIds(std::function<void(const std::vector<std::string>&, const std::string* error)> completion);
    // The known players among the ids, in the order asked; unknown ids are left out.
    void LoadPlayers(const std::vector<std::string>& playerIds,
                     std::function<void(const std::vector<Player>&, const std::string* error)> completion);
    bool PhotosSupported() const;
    // A player's photo (large or small; the stand-in keeps one size).
    void LoadPhoto(const std::string& playerId, bool large,
                   std::function<void(const std::vector<uint8_t>&, const std::string* error)> completion);
    void GenerateIdentityVerificationSignature(std::function<void(const IdentitySignature&, const std::string* error)> completion);
    void LoadLeaderboards(std::function<void(const std::vector<Leaderboard>&, const std::string* error)> completion);
    void LoadScores(const ScoreQuery& query, std::function<void(const ScoreResult&, const std::string* error)> completion);
    void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const std::string* error)> completion);
    // An achievement description's image (PNG bytes); an error when it has none.
    void LoadAchievementDescriptionImage(const std::string& identifier,
                                         std::function<void(const std::vector<uint8_t>&, const std::string* error)> completion);
    void LoadReceivedChallenges(std::function<void(const std::vector<Challenge>&, const std::string* error)> completion);
    void SelectChallengeablePlayers(const std::string& achievementId, const std::vector<std::string>& playerIds,
                                    std::function<void(const std::vector<std::string>&, const std::string* error)> completion);
    // Listeners of the local player: all removed, or one registered.
    void UnregisterAllListeners();
    void RegisterListener(ChallengeListener listener);
    // The three challenge banner switches: locally completed, locally
    // received, remotely completed.
    void SetChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted);
    std::vector<bool> ChallengeBanners() const;
    void Present(const PresentedView& view);
    void Dismiss();
    // The player closes the top view: its delegate runs.
    void FinishTopView();
    // Where no one can close the views (a process that shows none of them),
    // each view still shown when a pump starts closes then, before the
    // pump's completions run: a view with a delegate finishes through it, a
    // compose view is cancelled, a sign-in view goes unanswered.
    void SetViewsCloseAtPump(bool close);

    // ---- Records ------------------------------------------------------------
    std::vector<Report> Reports() const;
    std::vector<PresentedView> PresentedViews() const;
    std::vector<Score> Scores() const;
    std::vector<Banner> Banners() const;
    int DismissCount() const;
    // Whether a view is shown now.
    bool IsShowingView() const;

    // One run-loop turn: runs the completions queued so far (main-thread
    // delivery) or waits for the running workers; completions these queue
    // wait for the next turn. Returns how many ran.
    int PumpCompletions();
    size_t PendingCompletions() const;

private:
    SocialKit() = default;
    void Complete(std::function<void()> completion);
    void CloseShownViews();
    template<class Result, class Compute>
    void Answer(Operation operation, Compute compute, std::function<void(const Result&, const std::string* error)> completion);

    mutable std::recursive_mutex m_Mutex;
    SignInOutcome m_Outcome = SignInOutcome::kLoginViewOffered;
    std::string m_SignInError;
    bool m_Authenticated = false;
    std::string m_Alias = "Player";
    std::string m_PlayerId = "G:1";
    bool m_Underage = false;
    std::string m_Errors[kOpCount];
    Delivery m_Delivery = Delivery::kMainThreadPump;
    std::map<std::string, Achievement> m_Stored;
    std::function<void(const SignInAnswer&)> m_AuthenticateHandler;
    std::vector<std::function<void()>> m_Observers;
    std::vector<Report> m_Reports;
    std::vector<Score> m_Scores;
    std::vector<Banner> m_Banners;
    std::vector<PresentedView> m_Presented;
    std::map<std::string, Player> m_Players;
    std::vector<std::string> m_RecentPlayers;
    bool m_PhotosSupported = true;
    std::vector<Leaderboard> m_Leaderboards;
    std::vector<LeaderboardScore> m_LeaderboardScores;
    std::vector<AchievementDescription> m_Descriptions;
    std::vector<Challenge> m_ReceivedChallenges;
    IdentitySignature m_Signature;
    std::vector<std::string> m_Challengeable;
    ChallengeListener m_Listener;
    std::vector<bool> m_ChallengeBanners;
    double m_Now = -1;
    bool m_KitPresent = true;
    std::vector<std::string> m_MissingClasses;
    std::vector<std::string> m_FrameworkLoads;
    std::string m_SystemVersion = "7.0";
    std::vector<PresentedView> m_Shown;
    int m_Dismissed = 0;
    bool m_ViewsCloseAtPump = false;
    std::vector<std::function<void()>> m_Pending;
    std::vector<std::thread> m_Workers;
};
