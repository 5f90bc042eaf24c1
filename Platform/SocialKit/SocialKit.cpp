#include "Platform/SocialKit/SocialKit.h"
#include <utility>

SocialKit& SocialKit::Get()
{
    static SocialKit s_Kit;
    return s_Kit;
}

void SocialKit::Reset()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        workers.swap(m_Workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Outcome = SignInOutcome::kLoginViewOffered;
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
    std::vector<std::function<void()>>().swap(m_Pending);
    std::vector<std::thread>().swap(m_Workers);
}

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

void SocialKit::SetError(Operation operation, const std::string& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Errors[operation] = description;
}

void SocialKit::SetDelivery(Delivery delivery)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Delivery = delivery;
}

void SocialKit::StoreAchievement(const Achievement& achievement)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Stored[achievement.identifier] = achievement;
}

void SocialKit::CompleteLoginView()
{
    Complete([this] {
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            m_Authenticated = true;
            m_Outcome = SignInOutcome::kAccepted;
            observers = m_Observers;
        }
        for (auto& observer : observers)
            observer();
    });
}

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
        SignInAnswer answer;
        std::function<void(const SignInAnswer&)> handler;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            switch (m_Outcome)
            {
            case SignInOutcome::kAccepted: m_Authenticated = true; break;
            case SignInOutcome::kRefused:
                answer.hasError = true;
                answer.errorDescription = m_SignInError;
                break;
            case SignInOutcome::kDisabled: break;
            case SignInOutcome::kLoginViewOffered: answer.loginViewOffered = true; break;
            }
            handler = m_AuthenticateHandler;
        }
        if (handler)
            handler(answer);
    });
}

void SocialKit::ObserveAuthenticationChanged(std::function<void()> observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Observers.push_back(std::move(observer));
}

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
        if (!error.empty())
            completion({}, &error);
        else
            completion(list, nullptr);
    });
}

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
            stored.percentComplete = percent;
            stored.completed = percent >= 100.0;
        }
    }
    Complete([completion, error] { completion(error.empty() ? nullptr : &error); });
}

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
        m_Scores.push_back(score);
        error = m_Errors[kOpReportScores];
    }
    Complete([completion, error] { completion(error.empty() ? nullptr : &error); });
}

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

void SocialKit::Present(const PresentedView& view)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Presented.push_back(view);
    m_Shown.push_back(view);
}

void SocialKit::Dismiss()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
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
    std::vector<std::function<void()>> batch;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        batch.swap(m_Pending);
        workers.swap(m_Workers);
    }
    int ran = 0;
    for (std::thread& worker : workers)
    {
        worker.join();
        ++ran;
    }
    for (auto& completion : batch)
    {
        completion();
        ++ran;
    }
    return ran;
}

size_t SocialKit::PendingCompletions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Pending.size() + m_Workers.size();
}

