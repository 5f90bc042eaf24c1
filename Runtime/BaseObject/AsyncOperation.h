#pragma once
// An asynchronous operation (a level load, a resource or bundle request):
// counted by references, asked whether it has finished, and able to call
// one completion callback on the main thread when it completes.
//
// The streaming subsystem makes and finishes operations; the object model
// keeps the interface so that the scripting bridge, below streaming, can
// wait on them.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/InstanceIdTable.h"

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CompletionCleanup)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool HasFinished() const = 0;

    // The maker holds the first reference; the last one deletes.
    void AddReference() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void RemoveReference()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }

    // Stores the callback (the object as its instance id); all null clears it.
    void SetCompletionCallback(CompletionCallback callback, Object* object, void* userData, CompletionCleanup cleanup)
    {
        m_Callback = callback;
        m_Object = object != nullptr ? object->GetInstanceID() : 0;
        m_UserData = userData;
        m_Cleanup = cleanup;
    }
    void ClearCompletionCallback() { SetCompletionCallback(nullptr, nullptr, nullptr, nullptr); }
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    void* GetCompletionUserData() const { return m_UserData; }

    // At completion: the callback with the object (null when it no longer
    // exists) and the user data, then the clean-up. The callback is
    // forgotten before it runs, so whatever it does (yield this operation
    // again, stop the waiter) never finds it still set and never runs the
    // clean-up a second time.
    void InvokeCompletionCallback()
    {
        CompletionCallback callback = m_Callback;
        CompletionCleanup cleanup = m_Cleanup;
        void* userData = m_UserData;
        const InstanceID objectId = m_Object;
        ClearCompletionCallback();
        if (callback == nullptr)
            return;
        callback(FindLiveObject(objectId), userData);
        if (cleanup != nullptr)
            cleanup(userData);
    }

protected:
    virtual ~AsyncOperation() = default;

private:
    std::atomic<int32_t> m_References{1};
    CompletionCallback m_Callback = nullptr;
    InstanceID m_Object = 0;
    void* m_UserData = nullptr;
    CompletionCleanup m_Cleanup = nullptr;
};
