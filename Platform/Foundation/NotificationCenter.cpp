/*
 * Keeps a mutex-guarded list of registrations in the order they were added. A post copies the
 * matching ones under the lock, then checks each token again just before calling its observer, so
 * one observer can cancel a later one in the same post.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include <algorithm>
#include <memory>

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter s_Center;
    return s_Center;
}

int64_t NotificationCenter::AddObserver(std::string name, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const int64_t token = m_NextToken++;
    // Shared ownership lets a running post keep the callable alive after its registration is
    // erased.
    m_Registrations.push_back(Registration{token, std::move(name), std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::RemoveObserver(int64_t token)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // An unknown or already removed token matches nothing and leaves the list unchanged.
    std::erase_if(m_Registrations, [token](const Registration& r) { return r.token == token; });
}

void NotificationCenter::Post(const PostedNotification& notification)
{
    // Called outside the lock so that observers may post or (un)register.
    std::vector<std::pair<int64_t, std::shared_ptr<Observer>>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const Registration& r : m_Registrations)
        {
            if (r.name.empty() || r.name == notification.name)
                listeners.emplace_back(r.token, r.observer);
        }
    }
    for (auto& [token, observer] : listeners)
    {
        bool stillRegistered = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            stillRegistered = std::any_of(m_Registrations.begin(), m_Registrations.end(),
                                          [token = token](const Registration& r) { return r.token == token; });
        }
        // Calling an empty std::function would throw, so an observer registered without a callable
        // is skipped.
        if (stillRegistered && *observer)
            (*observer)(notification);
    }
}

void NotificationCenter::Post(std::string name, const void* object, std::any userInfo)
{
    Post(PostedNotification{std::move(name), object, std::move(userInfo)});
}
