#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Named broadcasts inside the process: a poster sends a name, the object it
// concerns and one attached value; every observer of that name (or of all
// names) hears it on the posting thread, in the order it started observing.
struct PostedNotification
{
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

class NotificationCenter
{
public:
    typedef std::function<void(const PostedNotification&)> Observer;

    static NotificationCenter& Default();

    // An empty name observes every notification. Returns the token that
    // RemoveObserver takes (never 0).
    int64_t AddObserver(std::string name, Observer observer);
    void RemoveObserver(int64_t token);

    // Observers may add or remove observers while they run; an observer
    // added during a post hears the next one, a removed one hears no more.
    void Post(const PostedNotification& notification);
    void Post(std::string name, const void* object, std::any userInfo = {});

private:
    struct Registration
    {
        int64_t token;
        std::string name;
        std::shared_ptr<Observer> observer;
    };
    std::mutex m_Lock;
    std::vector<Registration> m_Registrations;
    int64_t m_NextToken = 1;
};
