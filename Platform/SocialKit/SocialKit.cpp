/*
 * Plays a social gaming service from memory: setters script its state, and requests answer from
 * that state through callbacks. One process-wide object holds everything behind a single recursive
 * mutex. Requests hand a closure to Complete, which either queues it for PumpCompletions or starts
 * a worker thread, depending on the delivery mode. Callers' callbacks are copied under the lock
 * and called after it is released, so they may call back into the kit from any thread. Reset waits
 * for the workers and then restores the defaults.
 */
#include "Platform/SocialKit/SocialKit.h"
#include <algorithm>
#include <chrono>
#include <utility>

// The object is built on the first call, which C++ makes safe against several threads calling at
// once.
SocialKit& SocialKit::Get()
{
    static SocialKit s_Kit;
    return s_Kit;
}

// Joins running workers but drops queued completions without calling them. A completion on a
// worker must not call this, since the loop could try to join the calling thread itself.
void SocialKit::Reset()
{
    // A completion that runs now may start the next one (a sign-in loads the
    // achievements): waited for as well, until no worker is left.
    for (;;)
    {
        std::vector<std::thread> workers;
        {
            // Held only for the swap. The workers' closures lock the same mutex, so joining them
            // with it held would deadlock.
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            workers.swap(m_Workers);
        }
        if (workers.empty())
            break;
        for (std::thread& worker : workers)
            worker.join();
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The start state: a sign-in answers by offering the login view until ScriptSignIn says
    // otherwise.
    m_Outcome = SignInOutcome::kLoginViewOffered;
    // Swapping with a temporary frees the old buffer, which assigning an empty value need not do.
    std::string().swap(m_SignInError);
    m_Authenticated = false;
    std::string("Player").swap(m_Alias);
    std::string("G:1").swap(m_PlayerId);
    m_Underage = false;
    for (std::string& error : m_Errors)
        std::string().swap(error);
    m_Delivery = Delivery::kMainThreadPump;
    m_Stored.clear();
    // Storage is given back, not kept: the engine that allocated it may stop.
    m_AuthenticateHandler = nullptr;
    std::vector<std::function<void()>>().swap(m_Observers);
    std::vector<Report>().swap(m_Reports);
    std::vector<Score>().swap(m_Scores);
    std::vector<Banner>().swap(m_Banners);
    std::vector<PresentedView>().swap(m_Presented);
    std::vector<PresentedView>().swap(m_Shown);
    m_Dismissed = 0;
    m_ViewsCloseAtPump = false;
    m_Players.clear();
    std::vector<std::string>().swap(m_RecentPlayers);
    m_PhotosSupported = true;
    std::vector<Leaderboard>().swap(m_Leaderboards);
    std::vector<LeaderboardScore>().swap(m_LeaderboardScores);
    std::vector<AchievementDescription>().swap(m_Descriptions);
    std::vector<Challenge>().swap(m_ReceivedChallenges);
    m_Signature = IdentitySignature();
    std::vector<std::string>().swap(m_Challengeable);
    m_Listener = nullptr;
    std::vector<bool>().swap(m_ChallengeBanners);
    // Negative means that no time is set, and LoadScores then reads the system clock.
    m_Now = -1;
    m_KitPresent = true;
    std::vector<std::string>().swap(m_MissingClasses);
    std::vector<std::string>().swap(m_FrameworkLoads);
    std::string("7.0").swap(m_SystemVersion);
    // Queued completions that were not pumped end here; their callbacks are never called.
    std::vector<std::function<void()>>().swap(m_Pending);
    std::vector<std::thread>().swap(m_Workers);
}

// Takes effect when a sign-in completion runs, not when it was queued, so it may still be called
// between installing the handler and the pump. The error text is used only for a refused sign-in.
void SocialKit::ScriptSignIn(SignInOutcome outcome, const std::string& errorDescription)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Outcome = outcome;
    m_SignInError = errorDescription;
}

void SocialKit::SetLocalPlayer(const std::string& alias, const std::string& playerId, bool underage)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Alias = alias;
    m_PlayerId = playerId;
    m_Underage = underage;
}

// The error stays in force for each later request of that operation until it is replaced; an empty
// description makes the operation succeed again. Loads look at it when their completion runs,
// reports and the achievement reset when they are called.
void SocialKit::SetError(Operation operation, const std::string& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Errors[operation] = description;
}

// Affects only completions handed over from now on. Those already queued still wait for the pump.
void SocialKit::SetDelivery(Delivery delivery)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Delivery = delivery;
}

void SocialKit::StoreAchievement(const Achievement& achievement)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // An entry with the same identifier is replaced, not merged.
    m_Stored[achievement.identifier] = achievement;
}

// Signs the player in when the completion runs, so IsAuthenticated keeps its old answer until
// then. Only the observers are told; the sign-in handler is not called again.
void SocialKit::CompleteLoginView()
{
    Complete([this] {
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            m_Authenticated = true;
            // Remembered, so a handler installed later is answered as accepted without another
            // login view.
            m_Outcome = SignInOutcome::kAccepted;
            // Copied so that the loop runs without the lock and an observer that registers another
            // one can't invalidate it.
            observers = m_Observers;
        }
        for (auto& observer : observers)
            observer();
    });
}

// Leaves the scripted outcome alone: if that is accepted, installing a handler again signs the
// player back in.
void SocialKit::SignOut()
{
    Complete([this] {
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            m_Authenticated = false;
            observers = m_Observers;
        }
        for (auto& observer : observers)
            observer();
    });
}

bool SocialKit::IsAuthenticated() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Authenticated;
}

std::string SocialKit::Alias() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Alias;
}

std::string SocialKit::PlayerId() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_PlayerId;
}

bool SocialKit::IsUnderage() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Underage;
}

void SocialKit::SetAuthenticateHandler(std::function<void(const SignInAnswer&)> handler)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_AuthenticateHandler = std::move(handler);
    }
    // Installing the handler starts a sign-in; its answer comes later.
    Complete([this] {
        // Accepted and disabled both leave the answer at its defaults, so a handler tells them
        // apart by asking IsAuthenticated.
        SignInAnswer answer;
        std::function<void(const SignInAnswer&)> handler;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            switch (m_Outcome)
            {
            // Sets the state without calling the observers, unlike CompleteLoginView.
            case SignInOutcome::kAccepted: m_Authenticated = true; break;
            case SignInOutcome::kRefused:
                answer.hasError = true;
                answer.errorDescription = m_SignInError;
                break;
            case SignInOutcome::kDisabled: break;
            case SignInOutcome::kLoginViewOffered: answer.loginViewOffered = true; break;
            }
            // Read when the completion runs. If two handlers are installed before one pump, both
            // completions call the second.
            handler = m_AuthenticateHandler;
        }
        // An empty handler skips the call, but the outcome above has still been applied.
        if (handler)
            handler(answer);
    });
}

// Observers are kept until Reset, and one added twice is called twice.
void SocialKit::ObserveAuthenticationChanged(std::function<void()> observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Observers.push_back(std::move(observer));
}

// The list is gathered when the completion runs, so an achievement reported after this call but
// before the pump is in it.
void SocialKit::LoadAchievements(std::function<void(const std::vector<Achievement>&, const std::string* error)> completion)
{
    Complete([this, completion] {
        std::vector<Achievement> list;
        std::string error;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            error = m_Errors[kOpLoadAchievements];
            for (const auto& entry : m_Stored)
                list.push_back(entry.second);
        }
        // The callback gets either an empty list and an error or the list and null. The error
        // pointer refers to a local and is valid only during the call.
        if (!error.empty())
            completion({}, &error);
        else
            completion(list, nullptr);
    });
}

// Changes the stored achievement at once and delays only the answer. The report is logged even
// when a scripted error keeps it from being stored.
void SocialKit::ReportAchievement(const std::string& identifier, double percent, bool showsCompletionBanner,
                                  std::function<void(const std::string* error)> completion)
{
    std::string error;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Reports.push_back({identifier, percent, showsCompletionBanner});
        error = m_Errors[kOpReportAchievements];
        if (error.empty())
        {
            Achievement& stored = m_Stored[identifier];
            stored.identifier = identifier;
            // Stored as given, without a range check, so a later lower report overwrites a higher
            // one.
            stored.percentComplete = percent;
            // 99.9 leaves it open, 100 completes it, and a later report of 50 would open it again.
            stored.completed = percent >= 100.0;
        }
    }
    // The closure owns a copy of the error text, because this function has returned by the time it
    // runs. The callback must copy the text if it wants to keep it.
    Complete([completion, error] { completion(error.empty() ? nullptr : &error); });
}

// Clears the stored achievements but keeps the log that Reports returns.
void SocialKit::ResetAchievements(std::function<void(const std::string* error)> completion)
{
    std::string error;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        error = m_Errors[kOpResetAchievements];
        if (error.empty())
            m_Stored.clear();
    }
    Complete([completion, error] { completion(error.empty() ? nullptr : &error); });
}

void SocialKit::ReportScore(const Score& score, std::function<void(const std::string* error)> completion)
{
    std::string error;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Only logged for Scores. LoadScores ranks what StoreScore added, so a reported score does
        // not show up there.
        m_Scores.push_back(score);
        error = m_Errors[kOpReportScores];
    }
    Complete([completion, error] { completion(error.empty() ? nullptr : &error); });
}

// The completion goes on unwrapped and is called without a check, so it must hold a function.
void SocialKit::ShowBanner(const Banner& banner, std::function<void()> completion)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Banners.push_back(banner);
    }
    Complete(std::move(completion));
}

std::vector<SocialKit::Score> SocialKit::Scores() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Scores;
}

std::vector<SocialKit::Banner> SocialKit::Banners() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Banners;
}

// Fills two lists: m_Presented is a history that Dismiss leaves alone, m_Shown the stack of views
// on screen.
void SocialKit::Present(const PresentedView& view)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Presented.push_back(view);
    m_Shown.push_back(view);
}

void SocialKit::Dismiss()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Counts calls, not closed views: after one Present and two calls of Dismiss the count is 2
    // and nothing is shown.
    ++m_Dismissed;
    if (!m_Shown.empty())
        m_Shown.pop_back();
}

std::vector<SocialKit::Report> SocialKit::Reports() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Reports;
}

std::vector<SocialKit::PresentedView> SocialKit::PresentedViews() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Presented;
}

int SocialKit::DismissCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Dismissed;
}

bool SocialKit::IsShowingView() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return !m_Shown.empty();
}

// Only tells the view's delegate that it finished. The view stays on the stack until someone calls
// Dismiss.
void SocialKit::FinishTopView()
{
    std::function<void()> onFinished;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Shown.empty())
            return;
        onFinished = m_Shown.back().onFinished;
    }
    if (onFinished)
        onFinished();
}

void SocialKit::SetViewsCloseAtPump(bool close)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_ViewsCloseAtPump = close;
}

// Does nothing unless SetViewsCloseAtPump turned it on. Otherwise it goes through the stack from
// the top and plays the user closing each view.
void SocialKit::CloseShownViews()
{
    size_t shown;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_ViewsCloseAtPump)
            return;
        shown = m_Shown.size();
    }
    // Only the views shown now: one a delegate presents waits for the next pump.
    for (; shown > 0; --shown)
    {
        PresentedView top;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            // A callback may have dismissed more than its own view, so levels that no longer exist
            // are passed over.
            if (m_Shown.size() < shown)
                continue;
            top = m_Shown.back();
        }
        // The null list tells a challenge view's delegate that nothing was sent, just as
        // FinishComposeView(false) does.
        if (top.kind == "challenge" && top.onComposed)
            top.onComposed(nullptr);
        else if (top.onFinished)
            top.onFinished();
        // Dismiss locks the mutex again while it is held here, which works only because it is
        // recursive.
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // A view its delegate left on screen goes all the same.
        if (m_Shown.size() >= shown)
            Dismiss();
    }
}

// The one way to a delayed callback. Queued completions run in the order they came; worker threads
// start at once and finish in any order. Each thread stays in m_Workers until PumpCompletions or
// Reset joins it, as a std::thread destroyed without a join ends the process.
void SocialKit::Complete(std::function<void()> completion)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Delivery == Delivery::kWorkerThread)
        m_Workers.emplace_back(std::move(completion));
    else
        m_Pending.push_back(std::move(completion));
}

int SocialKit::PumpCompletions()
{
    // One round: what was queued (or running) when the pump started.
    // Completions queued meanwhile wait for the next round, as the next
    // run-loop turn would take them.
    CloseShownViews();
    std::vector<std::function<void()>> batch;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Taking the whole queue lets a completion queue another without changing the vector being
        // walked. If the only completion queues one more, this round returns 1 and the next one
        // runs the other.
        batch.swap(m_Pending);
        workers.swap(m_Workers);
    }
    int ran = 0;
    for (std::thread& worker : workers)
    {
        // Joined without the lock, which the worker may need in order to finish.
        worker.join();
        ++ran;
    }
    for (auto& completion : batch)
    {
        completion();
        ++ran;
    }
    // Counts joined workers and queued completions, but not the views closed at the start.
    return ran;
}

// A worker counts until it is joined, even if its completion has already run.
size_t SocialKit::PendingCompletions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Pending.size() + m_Workers.size();
}


// ---- Players, leaderboards, challenges -------------------------------------

void SocialKit::StorePlayer(const Player& player)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The map key is a copy of the player's own id, so the lookups and the friend list agree with
    // the record.
    m_Players[player.playerId] = player;
}

// The ids are handed back as given and need not belong to stored players.
void SocialKit::SetRecentPlayers(const std::vector<std::string>& playerIds)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_RecentPlayers = playerIds;
}

void SocialKit::SetPhotosSupported(bool supported)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_PhotosSupported = supported;
}

bool SocialKit::PhotosSupported() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_PhotosSupported;
}

// Order matters: the first leaderboard stored is the one LoadScores uses when a query names none.
void SocialKit::StoreLeaderboard(const Leaderboard& leaderboard)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Leaderboards.push_back(leaderboard);
}

// Appended, so a player may have many scores on one leaderboard; LoadScores picks the best. Any
// rank or formatted text given here is replaced in the answer.
void SocialKit::StoreScore(const LeaderboardScore& score)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_LeaderboardScores.push_back(score);
}

void SocialKit::StoreAchievementDescription(const AchievementDescription& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Descriptions.push_back(description);
}

void SocialKit::StoreReceivedChallenge(const Challenge& challenge)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_ReceivedChallenges.push_back(challenge);
}

void SocialKit::SetIdentitySignature(const IdentitySignature& signature)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Signature = signature;
}

void SocialKit::SetChallengeablePlayers(const std::vector<std::string>& playerIds)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Challengeable = playerIds;
}

// Pins the clock that the day and week scopes count back from. Zero is a valid time; a negative
// value goes back to the system clock.
void SocialKit::SetNow(double secondsSince1970)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Now = secondsSince1970;
}

// The listener is looked up when the completion runs: one registered after this call still hears
// the event, and one unregistered before the pump does not.
void SocialKit::RaiseChallengeEvent(ChallengeEvent event, const Challenge& challenge)
{
    Complete([this, event, challenge] {
        ChallengeListener listener;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            listener = m_Listener;
        }
        if (listener)
            listener(event, challenge);
    });
}

void SocialKit::UnregisterAllListeners()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Listener = nullptr;
}

// There is one slot, so a new listener replaces the one before it.
void SocialKit::RegisterListener(ChallengeListener listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Listener = std::move(listener);
}

void SocialKit::SetChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The position gives the meaning: locally completed, locally received, remotely completed. The
    // list is empty after Reset until this is called, which shows that nobody has set it.
    m_ChallengeBanners = {locallyCompleted, locallyReceived, remotelyCompleted};
}

std::vector<bool> SocialKit::ChallengeBanners() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_ChallengeBanners;
}

// Ignored unless the topmost view is a challenge. Sending passes the players the view was
// presented with, cancelling passes null, and the view itself stays shown.
void SocialKit::FinishComposeView(bool send)
{
    std::function<void(const std::vector<std::string>*)> onComposed;
    std::vector<std::string> players;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Shown.empty() || m_Shown.back().kind != "challenge")
            return;
        onComposed = m_Shown.back().onComposed;
        players = m_Shown.back().players;
    }
    if (onComposed)
        onComposed(send ? &players : nullptr);
}

// Runs the completion later with the operation's scripted error, or with
// what `answer` computes then.
template<class Result, class Compute>
void SocialKit::Answer(Operation operation, Compute compute,
                       std::function<void(const Result&, const std::string* error)> completion)
{
    // The closure holds copies of everything, as it runs after the caller has returned. The
    // compute function must therefore be callable when const, which a lambda without mutable is.
    Complete([this, operation, compute, completion] {
        std::string error;
        Result result{};
        {
            // The lock covers the compute function too, so the lambdas below read members without
            // locking. They return an error text, or an empty one for success.
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            error = m_Errors[operation];
            if (error.empty())
                error = compute(&result);
        }
        // A failed compute may have filled part of the result, so the callback gets a fresh empty
        // one instead.
        if (!error.empty())
            completion(Result{}, &error);
        else
            completion(result, nullptr);
    });
}

void SocialKit::LoadFriendIds(std::function<void(const std::vector<std::string>&, const std::string* error)> completion)
{
    Answer<std::vector<std::string>>(kOpLoadFriends, [this](std::vector<std::string>* ids) {
        for (const auto& entry : m_Players)
            if (entry.second.isFriend)
                ids->push_back(entry.first);
        return std::string();
    }, std::move(completion));
}

void SocialKit::LoadRecentPlayerIds(std::function<void(const std::vector<std::string>&, const std::string* error)> completion)
{
    Answer<std::vector<std::string>>(kOpLoadRecentPlayers, [this](std::vector<std::string>* ids) {
        *ids = m_RecentPlayers;
        return std::string();
    }, std::move(completion));
}

// Answers in the order of the request and leaves out unknown ids without an error, so the list can
// be shorter than what was asked for. A repeated id gives a repeated player.
void SocialKit::LoadPlayers(const std::vector<std::string>& playerIds,
                            std::function<void(const std::vector<Player>&, const std::string* error)> completion)
{
    Answer<std::vector<Player>>(kOpLoadPlayers, [this, playerIds](std::vector<Player>* players) {
        for (const std::string& id : playerIds)
        {
            auto found = m_Players.find(id);
            if (found != m_Players.end())
                players->push_back(found->second);
        }
        return std::string();
    }, std::move(completion));
}

// An unknown player and one without a photo get the same error. The size argument has no effect.
void SocialKit::LoadPhoto(const std::string& playerId, bool /*large*/,
                          std::function<void(const std::vector<uint8_t>&, const std::string* error)> completion)
{
    Answer<std::vector<uint8_t>>(kOpLoadPhoto, [this, playerId](std::vector<uint8_t>* photo) {
        auto found = m_Players.find(playerId);
        if (found == m_Players.end() || found->second.photo.empty())
            return std::string("The player has no photo");
        *photo = found->second.photo;
        return std::string();
    }, std::move(completion));
}

void SocialKit::GenerateIdentityVerificationSignature(std::function<void(const IdentitySignature&, const std::string* error)> completion)
{
    Answer<IdentitySignature>(kOpIdentitySignature, [this](IdentitySignature* signature) {
        // Tested when the completion runs, so a sign-in completed after the request but before
        // this point is enough.
        if (!m_Authenticated)
            return std::string("The requested operation could not be completed because local player has not been authenticated.");
        *signature = m_Signature;
        return std::string();
    }, std::move(completion));
}

void SocialKit::LoadLeaderboards(std::function<void(const std::vector<Leaderboard>&, const std::string* error)> completion)
{
    Answer<std::vector<Leaderboard>>(kOpLoadLeaderboards, [this](std::vector<Leaderboard>* list) {
        *list = m_Leaderboards;
        return std::string();
    }, std::move(completion));
}

// Filters the stored scores, keeps each player's best, ranks those, and answers the asked window
// along with the local player's own entry. It all happens when the completion runs, with the lock
// held.
void SocialKit::LoadScores(const ScoreQuery& query, std::function<void(const ScoreResult&, const std::string* error)> completion)
{
    Answer<ScoreResult>(kOpLoadScores, [this, query](ScoreResult* result) {
        std::string leaderboard = query.leaderboard;
        // A query without a name means the first stored leaderboard. With none stored the name
        // stays empty and the request fails below.
        if (leaderboard.empty() && !m_Leaderboards.empty())
            leaderboard = m_Leaderboards.front().identifier;
        bool known = std::any_of(m_Leaderboards.begin(), m_Leaderboards.end(),
                                 [&](const Leaderboard& board) { return board.identifier == leaderboard; });
        if (!known)
            return "The requested leaderboard does not exist: " + leaderboard;
        double now = m_Now >= 0 ? m_Now
                                : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Scope 0 reaches back one day, 1 seven days, and any other value takes all times. With
        // now at 1000000, scope 0 starts at 913600, and a score dated exactly then still counts.
        double since = query.timeScope == 0 ? now - 86400.0 : query.timeScope == 1 ? now - 7 * 86400.0 : -1e300;
        // Each player's best score in scope (the first stored of equal best
        // values), best first (earlier first on a tie, then by player id).
        // The stored scores stay put under the lock: the ranking holds
        // pointers and copies only what it answers.
        std::vector<const LeaderboardScore*> inScope;
        inScope.reserve(m_LeaderboardScores.size());
        for (const LeaderboardScore& score : m_LeaderboardScores)
        {
            if (score.leaderboard != leaderboard || score.date < since)
                continue;
            // An empty list of players means no filter, not an empty answer.
            if (!query.playerIds.empty() &&
                std::find(query.playerIds.begin(), query.playerIds.end(), score.playerId) == query.playerIds.end())
                continue;
            // The local player passes the friends filter without being marked as a friend.
            if (query.friendsOnly && score.playerId != m_PlayerId)
            {
                auto player = m_Players.find(score.playerId);
                if (player == m_Players.end() || !player->second.isFriend)
                    continue;
            }
            inScope.push_back(&score);
        }
        // By player, each player's best first (stored order among equals).
        std::stable_sort(inScope.begin(), inScope.end(), [](const LeaderboardScore* a, const LeaderboardScore* b) {
            const int byPlayer = a->playerId.compare(b->playerId);
            return byPlayer != 0 ? byPlayer < 0 : a->value > b->value;
        });
        std::vector<const LeaderboardScore*> ranked;
        ranked.reserve(inScope.size());
        // Only the first entry of each player's run is taken, which after the sort above is the
        // best one. The example leaves A 90 and B 70.
        for (const LeaderboardScore* score : inScope)
            if (ranked.empty() || ranked.back()->playerId != score->playerId)
                ranked.push_back(score);
        // Stability matters here as well: entries equal in value and date keep their order by
        // player id, so ranks don't vary between calls.
        std::stable_sort(ranked.begin(), ranked.end(), [](const LeaderboardScore* a, const LeaderboardScore* b) {
            return a->value != b->value ? a->value > b->value : a->date < b->date;
        });
        result->leaderboard = leaderboard;
        for (const Leaderboard& board : m_Leaderboards)
            if (board.identifier == leaderboard)
                result->title = board.title;
        // The number of ranked players, however few of them the window returns.
        result->maxRange = static_cast<int32_t>(ranked.size());
        // Writes rank and text into a copy, because the pointers lead to the stored scores. Index
        // 0 becomes rank 1.
        auto answered = [](const LeaderboardScore& score, size_t index) {
            LeaderboardScore copy = score;
            copy.rank = static_cast<int32_t>(index + 1);
            copy.formattedValue = std::to_string(score.value);
            return copy;
        };
        // The window is given in ranks from 1, both ends included: first 2 and last 3 reserve room
        // for two of five entries. Raising first to at least 1 keeps a negative value from
        // wrapping to a huge unsigned number.
        const size_t from = static_cast<size_t>(std::max(query.first, 1)) - 1;
        const size_t to = query.last < 1 ? 0 : std::min(ranked.size(), static_cast<size_t>(query.last));
        result->scores.reserve(to > from ? to - from : 0);
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            int32_t rank = static_cast<int32_t>(i + 1);
            if (rank < query.first || rank > query.last)
                continue;
            result->scores.push_back(answered(*ranked[i], i));
        }
        // Looks through the whole ranking, so the local player's score is found outside the window
        // too. The filters still apply: a player list without the local player leaves this unset.
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            if (ranked[i]->playerId != m_PlayerId)
                continue;
            result->hasLocalPlayerScore = true;
            result->localPlayerScore = answered(*ranked[i], i);
        }
        return std::string();
    }, std::move(completion));
}

void SocialKit::LoadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>&, const std::string* error)> completion)
{
    Answer<std::vector<AchievementDescription>>(kOpLoadAchievementDescriptions, [this](std::vector<AchievementDescription>* list) {
        *list = m_Descriptions;
        return std::string();
    }, std::move(completion));
}

void SocialKit::LoadAchievementDescriptionImage(
    const std::string& identifier, std::function<void(const std::vector<uint8_t>&, const std::string* error)> completion)
{
    Answer<std::vector<uint8_t>>(kOpLoadDescriptionImage, [this, identifier](std::vector<uint8_t>* image) {
        for (const AchievementDescription& description : m_Descriptions)
        {
            // Passes over an entry without an image, so a later one with the same identifier can
            // still answer.
            if (description.identifier != identifier || description.image.empty())
                continue;
            *image = description.image;
            return std::string();
        }
        return std::string("The achievement has no image");
    }, std::move(completion));
}

void SocialKit::SetKitPresent(bool present)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_KitPresent = present;
}

// Names add up until Reset; there is no way to take a single one back.
void SocialKit::SetClassMissing(const std::string& className)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_MissingClasses.push_back(className);
}

void SocialKit::SetSystemVersion(const std::string& version)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_SystemVersion = version;
}

bool SocialKit::LoadFramework(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Logged before the outcome is known, so FrameworkLoads lists failed attempts too.
    m_FrameworkLoads.push_back(path);
    return m_KitPresent && path == kFrameworkPath;
}

std::vector<std::string> SocialKit::FrameworkLoads() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_FrameworkLoads;
}

// Knows only the names listed here, so any other class counts as absent. A missing kit or a name
// given to SetClassMissing hides the listed ones as well.
bool SocialKit::HasClass(const std::string& className) const
{
    static const char* const kClasses[] = {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                                           "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKLocalPlayer"};
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!m_KitPresent || std::find(m_MissingClasses.begin(), m_MissingClasses.end(), className) != m_MissingClasses.end())
        return false;
    return std::any_of(std::begin(kClasses), std::end(kClasses), [&](const char* name) { return className == name; });
}

std::string SocialKit::SystemVersion() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_SystemVersion;
}

void SocialKit::LoadReceivedChallenges(std::function<void(const std::vector<Challenge>&, const std::string* error)> completion)
{
    Answer<std::vector<Challenge>>(kOpLoadChallenges, [this](std::vector<Challenge>* list) {
        *list = m_ReceivedChallenges;
        return std::string();
    }, std::move(completion));
}

// Keeps the ids that were also given to SetChallengeablePlayers, in the order of the request. The
// achievement does not affect the choice.
void SocialKit::SelectChallengeablePlayers(const std::string& /*achievementId*/, const std::vector<std::string>& playerIds,
                                           std::function<void(const std::vector<std::string>&, const std::string* error)> completion)
{
    Answer<std::vector<std::string>>(kOpSelectChallengeablePlayers, [this, playerIds](std::vector<std::string>* selected) {
        for (const std::string& id : playerIds)
            if (std::find(m_Challengeable.begin(), m_Challengeable.end(), id) != m_Challengeable.end())
                selected->push_back(id);
        return std::string();
    }, std::move(completion));
}
