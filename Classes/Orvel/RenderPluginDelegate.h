#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/Foundation/NotificationCenter.h"

struct OrvelDisplaySurfaceBase;
struct RenderingSurfaceParams;

// How native rendering plug-ins hook into the shell: one render delegate on
// the application delegate hears when the main display's surface record
// exists, before and after the surface is rebuilt, when the content
// orientation changes and when a frame is resolved before it is presented.

// The application's life-cycle notifications a listener may take, each with
// the notification as posted.
enum class LifeCycleSelector
{
    kDidFinishLaunching,
    kDidBecomeActive,
    kWillResignActive,
    kDidEnterBackground,
    kWillEnterForeground,
    kWillTerminate,
};

// The platform's root object: what a delegate array holds.
class PluginObject
{
public:
    virtual ~PluginObject() = default;
};

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    // Which of the optional methods this listener has (none by default).
    virtual bool RespondsTo(LifeCycleSelector) const { return false; }
    virtual void DidFinishLaunching(const PostedNotification&) {}
    virtual void DidBecomeActive(const PostedNotification&) {}
    virtual void WillResignActive(const PostedNotification&) {}
    virtual void DidEnterBackground(const PostedNotification&) {}
    virtual void WillEnterForeground(const PostedNotification&) {}
    virtual void WillTerminate(const PostedNotification&) {}

private:
    friend void RegisterLifeCycleListener(LifeCycleListener* listener);
    std::vector<int64_t> m_Observations;
};

// Observes, from any sender, the notification of each life-cycle method the
// listener has; the observations end with the listener.
void RegisterLifeCycleListener(LifeCycleListener* listener);

// The optional calls of the render delegate protocol.
enum class RenderPluginSelector
{
    kOnBeforeMainDisplaySurfaceRecreate,
    kOnAfterMainDisplaySurfaceRecreate,
    kOnOrientationChange,
    kOnFrameResolved,
    kOnDidBecomeActive,
    kOnWillResignActive,
    kOnDidReceiveMemoryWarning,
    kOnWillTerminate,
};

// The render delegate protocol: `MainDisplayInited` is required, the rest
// optional (sent only when `RespondsTo` says so).
class RenderPluginDelegateProtocol : public PluginObject, public LifeCycleListener
{
public:
    using LifeCycleListener::RespondsTo;
    virtual void MainDisplayInited(OrvelDisplaySurfaceBase* surface) = 0;
    virtual bool RespondsTo(RenderPluginSelector) const { return false; }
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnOrientationChange(int32_t) {}
    virtual void OnFrameResolved() {}
    virtual void OnDidBecomeActive() {}
    virtual void OnWillResignActive() {}
    virtual void OnDidReceiveMemoryWarning() {}
    virtual void OnWillTerminate() {}
};

// The base class: records the main display's surface and registers itself
// for the life-cycle notifications it answers.
class RenderPluginDelegate : public RenderPluginDelegateProtocol
{
public:
    void MainDisplayInited(OrvelDisplaySurfaceBase* surface) override;
    OrvelDisplaySurfaceBase* MainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    OrvelDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Forwards every call to the delegates of its array, in order; each element
// must be a render delegate (checked at each forwarded call).
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    const std::vector<std::shared_ptr<PluginObject>>& DelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(std::vector<std::shared_ptr<PluginObject>> delegates) { m_DelegateArray = std::move(delegates); }

    void MainDisplayInited(OrvelDisplaySurfaceBase* surface) override;
    bool RespondsTo(RenderPluginSelector) const override { return true; }
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnOrientationChange(int32_t orientation) override;
    void OnFrameResolved() override;
    void OnDidBecomeActive() override;
    void OnWillResignActive() override;
    void OnDidReceiveMemoryWarning() override;
    void OnWillTerminate() override;

private:
    template<class Call>
    void CallSelectorOnArray(RenderPluginSelector selector, Call call);

    std::vector<std::shared_ptr<PluginObject>> m_DelegateArray;
};

// The shell's calls to the application delegate's render delegate; nothing
// when none is attached, optional calls only to a delegate that answers them.
void RenderDelegateMainDisplayInited(OrvelDisplaySurfaceBase* surface);
void RenderDelegateBeforeSurfaceRecreate(const RenderingSurfaceParams* params);
void RenderDelegateAfterSurfaceRecreate();
void RenderDelegateOrientationChange(int32_t orientation);
void RenderDelegateFrameResolved();
