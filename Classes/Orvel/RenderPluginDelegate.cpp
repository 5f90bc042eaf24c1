/*
 * Carries application life-cycle notifications and main display events to native render delegates.
 * RegisterLifeCycleListener subscribes a listener to the notifications it answers, and a
 * RenderPluginDelegate does this for itself when it is told of the main display's surface.
 * RenderPluginArrayDelegate takes the place of a single delegate and passes render calls on to its
 * elements. The free functions at the end look up the current delegate on each call and do nothing
 * when there is none.
 */
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/OrvelAppController.h"
#include "Platform/UIKit/UIApplication.h"

// The observers hold a plain pointer to this listener, so they have to be removed with it;
// otherwise a later notification would call a destroyed object.
LifeCycleListener::~LifeCycleListener()
{
    for (int64_t token : m_Observations)
        NotificationCenter::Default().RemoveObserver(token);
}

// Asks RespondsTo here and not when a notification arrives, so the answers must be settled before
// the call. Earlier observations are not looked for: a second call for the same listener adds a
// second set. A null listener is ignored.
void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    struct Pair
    {
        LifeCycleSelector selector;
        const char* name;
        void (LifeCycleListener::*method)(const PostedNotification&);
    };
    static const Pair kPairs[] = {
        {LifeCycleSelector::kDidFinishLaunching, kUIApplicationDidFinishLaunchingNotification, &LifeCycleListener::DidFinishLaunching},
        {LifeCycleSelector::kDidBecomeActive, kUIApplicationDidBecomeActiveNotification, &LifeCycleListener::DidBecomeActive},
        {LifeCycleSelector::kWillResignActive, kUIApplicationWillResignActiveNotification, &LifeCycleListener::WillResignActive},
        {LifeCycleSelector::kDidEnterBackground, kUIApplicationDidEnterBackgroundNotification, &LifeCycleListener::DidEnterBackground},
        {LifeCycleSelector::kWillEnterForeground, kUIApplicationWillEnterForegroundNotification, &LifeCycleListener::WillEnterForeground},
        {LifeCycleSelector::kWillTerminate, kUIApplicationWillTerminateNotification, &LifeCycleListener::WillTerminate},
    };
    for (const Pair& pair : kPairs)
    {
        if (!listener->RespondsTo(pair.selector))
            continue;
        const auto method = pair.method;
        // The call goes through a pointer to a virtual method, so the listener's override runs.
        // The token is kept for the destructor.
        listener->m_Observations.push_back(NotificationCenter::Default().AddObserver(
            pair.name, [listener, method](const PostedNotification& posted) { (listener->*method)(posted); }));
    }
}

// An override has to call this one, or MainDisplaySurface stays null and the registration is not
// made.
void RenderPluginDelegate::MainDisplayInited(OrvelDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

// Sends one optional call, in array order, to the elements that answer it: with two elements of
// which the second alone responds, just that one is called. A null element, or one of another
// type, fails the cast and so the assertion. The loop walks m_DelegateArray itself, so a forwarded
// call must not replace the array.
template<class Call>
void RenderPluginArrayDelegate::CallSelectorOnArray(RenderPluginSelector selector, Call call)
{
    for (const std::shared_ptr<PluginObject>& element : m_DelegateArray)
    {
        auto* delegate = dynamic_cast<RenderPluginDelegateProtocol*>(element.get());
        SHELL_ASSERT_MSG(delegate != nullptr, "only render delegates can be added to RenderPluginArrayDelegate");
        if (delegate->RespondsTo(selector))
            call(*delegate);
    }
}

// Records the surface and registers the array itself before the elements are told. The method is
// required, so RespondsTo is not asked. SetDelegateArray does not repeat this call for elements
// set later.
void RenderPluginArrayDelegate::MainDisplayInited(OrvelDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    for (const std::shared_ptr<PluginObject>& element : m_DelegateArray)
    {
        auto* delegate = dynamic_cast<RenderPluginDelegateProtocol*>(element.get());
        SHELL_ASSERT_MSG(delegate != nullptr, "only render delegates can be added to RenderPluginArrayDelegate");
        delegate->MainDisplayInited(surface);
    }
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params)
{
    CallSelectorOnArray(RenderPluginSelector::kOnBeforeMainDisplaySurfaceRecreate,
                        [params](RenderPluginDelegateProtocol& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    CallSelectorOnArray(RenderPluginSelector::kOnAfterMainDisplaySurfaceRecreate,
                        [](RenderPluginDelegateProtocol& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnOrientationChange(int32_t orientation)
{
    CallSelectorOnArray(RenderPluginSelector::kOnOrientationChange,
                        [orientation](RenderPluginDelegateProtocol& d) { d.OnOrientationChange(orientation); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    CallSelectorOnArray(RenderPluginSelector::kOnFrameResolved, [](RenderPluginDelegateProtocol& d) { d.OnFrameResolved(); });
}

// Not the same as LifeCycleListener::DidBecomeActive, which comes from the notification center.
// The array does not pass that one on; elements get it through their own registration.
void RenderPluginArrayDelegate::OnDidBecomeActive()
{
    CallSelectorOnArray(RenderPluginSelector::kOnDidBecomeActive, [](RenderPluginDelegateProtocol& d) { d.OnDidBecomeActive(); });
}

void RenderPluginArrayDelegate::OnWillResignActive()
{
    CallSelectorOnArray(RenderPluginSelector::kOnWillResignActive, [](RenderPluginDelegateProtocol& d) { d.OnWillResignActive(); });
}

void RenderPluginArrayDelegate::OnDidReceiveMemoryWarning()
{
    CallSelectorOnArray(RenderPluginSelector::kOnDidReceiveMemoryWarning,
                        [](RenderPluginDelegateProtocol& d) { d.OnDidReceiveMemoryWarning(); });
}

void RenderPluginArrayDelegate::OnWillTerminate()
{
    CallSelectorOnArray(RenderPluginSelector::kOnWillTerminate, [](RenderPluginDelegateProtocol& d) { d.OnWillTerminate(); });
}

namespace
{
// Null both without an application controller and without a delegate on it, so callers need a
// single check.
RenderPluginDelegateProtocol* Attached()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->RenderDelegate() : nullptr;
}
} // namespace

void RenderDelegateMainDisplayInited(OrvelDisplaySurfaceBase* surface)
{
    if (RenderPluginDelegateProtocol* delegate = Attached())
        delegate->MainDisplayInited(surface);
}

// An array delegate answers true to every render selector, so the call passes this test and is
// filtered again for each element.
void RenderDelegateBeforeSurfaceRecreate(const RenderingSurfaceParams* params)
{
    RenderPluginDelegateProtocol* delegate = Attached();
    if (delegate != nullptr && delegate->RespondsTo(RenderPluginSelector::kOnBeforeMainDisplaySurfaceRecreate))
        delegate->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderDelegateAfterSurfaceRecreate()
{
    RenderPluginDelegateProtocol* delegate = Attached();
    if (delegate != nullptr && delegate->RespondsTo(RenderPluginSelector::kOnAfterMainDisplaySurfaceRecreate))
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

void RenderDelegateOrientationChange(int32_t orientation)
{
    RenderPluginDelegateProtocol* delegate = Attached();
    if (delegate != nullptr && delegate->RespondsTo(RenderPluginSelector::kOnOrientationChange))
        delegate->OnOrientationChange(orientation);
}

void RenderDelegateFrameResolved()
{
    RenderPluginDelegateProtocol* delegate = Attached();
    if (delegate != nullptr && delegate->RespondsTo(RenderPluginSelector::kOnFrameResolved))
        delegate->OnFrameResolved();
}
