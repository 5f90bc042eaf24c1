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
    // A presented view: a sign-in view (kind "login") or a game-service view.
    struct PresentedView
    {
        std::string kind;
        int32_t viewState = 0;
        int32_t requestedTimeScope = -1; // what the caller asked for
        int32_t timeScope = -1; // -1: not set on the view
        std::string leaderboard; // empty: not set
        std::function<void()> onFinished; // the view's delegate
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

    // ---- The kit's interface -------------------------------------------------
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
    void Present(const PresentedView& view);
    void Dismiss();
    // The player closes the top view: its delegate runs.
    void FinishTopView();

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
    std::vector<PresentedView> m_Shown;
    int m_Dismissed = 0;
    std::vector<std::function<void()>> m_Pending;
    std::vector<std::thread> m_Workers;
};
