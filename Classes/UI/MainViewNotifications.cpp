/*
 * Relays the main view's appearance phases through the default notification center and remembers
 * which observers belong to which owner. Registering puts one observer id per non-empty handler
 * into a table keyed by the owner's address; unregistering walks that owner's ids, removes the
 * observers and then drops the entries. The table has no lock of its own.
 */
#include "Classes/UI/MainViewNotifications.h"
#include <map>
#include <vector>
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelViewController.h"

const char* const kOrvelMainViewWillAppear = "kOrvelMainViewWillAppear";
const char* const kOrvelMainViewDidAppear = "kOrvelMainViewDidAppear";
const char* const kOrvelMainViewWillDisappear = "kOrvelMainViewWillDisappear";
const char* const kOrvelMainViewDidDisappear = "kOrvelMainViewDidDisappear";

namespace
{
// Built on first use, so a registration made during static initialization already finds a
// constructed table.
std::multimap<const void*, int64_t>& Observations()
{
    static std::multimap<const void*, int64_t> s_Observations;
    return s_Observations;
}

void Observe(const void* owner, const char* name, const std::function<void(const PostedNotification&)>& handler)
{
    if (handler)
        Observations().emplace(owner, NotificationCenter::Default().AddObserver(name, handler));
}
} // namespace

void OrvelPostViewNotification(const char* name)
{
    OrvelAppController* controller = OrvelAppController::Shared();
    NotificationCenter::Default().Post(name, controller != nullptr ? controller->RootViewController() : nullptr);
}

void RegisterMainViewObserver(const void* owner, const MainViewObserverHandlers& handlers)
{
    Observe(owner, kOrvelMainViewDidDisappear, handlers.viewDidDisappear);
    Observe(owner, kOrvelMainViewWillDisappear, handlers.viewWillDisappear);
    Observe(owner, kOrvelMainViewDidAppear, handlers.viewDidAppear);
    Observe(owner, kOrvelMainViewWillAppear, handlers.viewWillAppear);
}

void UnregisterMainViewObserver(const void* owner)
{
    const auto range = Observations().equal_range(owner);
    // The ids go back to the center before the erase, which destroys them and invalidates these
    // iterators.
    for (auto it = range.first; it != range.second; ++it)
        NotificationCenter::Default().RemoveObserver(it->second);
    Observations().erase(range.first, range.second);
}
