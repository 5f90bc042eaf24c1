#pragma once
#include <functional>
#include "Platform/Foundation/NotificationCenter.h"

// The notifications posted around the main view's appearance, with the
// application delegate's root view controller as object.
extern const char* const kOrvelMainViewWillAppear;
extern const char* const kOrvelMainViewDidAppear;
extern const char* const kOrvelMainViewWillDisappear;
extern const char* const kOrvelMainViewDidDisappear;

// Posts the notification with the application delegate's root view
// controller (null without one) as object.
void OrvelPostViewNotification(const char* name);

// An observer's handlers, one per phase; a phase without a handler is not
// observed.
struct MainViewObserverHandlers
{
    std::function<void(const PostedNotification&)> viewDidDisappear;
    std::function<void(const PostedNotification&)> viewWillDisappear;
    std::function<void(const PostedNotification&)> viewDidAppear;
    std::function<void(const PostedNotification&)> viewWillAppear;
};
// Observes each phase the handlers cover, from any sender, for `owner`
// (which a later registration of the same owner adds to).
void RegisterMainViewObserver(const void* owner, const MainViewObserverHandlers& handlers);
// Stops every observation of `owner`.
void UnregisterMainViewObserver(const void* owner);
