#pragma once
// An asynchronous operation (a level load, a resource or bundle request):
// counted by references, asked for its progress and whether it has
// finished, and able to call one completion callback on the main thread
// when it completes.
//
// The streaming subsystem makes and finishes operations; the object model
// keeps the interface so that the scripting bridge, below streaming, can
// wait on them.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CompletionCleanup)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool HasFinished() const = 0;
    // 0 to 1.
    virtual float ProgressFraction() const = 0;
    // Operations that run on the loading thread keep these; others ignore them.
    virtual int32_t LoadPriority() const { return 0; }
    virtual void SetLoadPriority(int32_t /*priority*/) {}
    virtual bool ActivationAllowed() const { return true; }
    virtual void SetActivationAllowed(bool /*allowed*/) {}

    // The maker holds the first reference; the last one deletes. Counts
    // change with full barriers: the manager, the coroutine machinery and
    // the script object release theirs on different threads.
    void AddReference() { m_References.fetch_add(1, std::memory_order_seq_cst); }
    void RemoveReference()
    {
        if (m_References.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }

    // Stores the callback and its cleanup (the object as its instance id);
    // all null clears them.
    void SetCompletionCallback(CompletionCallback callback, Object* object, void* userData, CompletionCleanup cleanup);
    void ClearCompletionCallback() { SetCompletionCallback(nullptr, nullptr, nullptr, nullptr); }
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    void* GetCompletionUserData() const { return m_UserData; }
    InstanceID GetCompletionTarget() const { return m_Target; }

    // At completion: the target is looked up, or loaded; when it exists the
    // callback runs with it and the user data. The cleanup runs either way.
    // The callback is forgotten before either runs, so whatever they do
    // (yield this operation again, stop the waiter) never finds it still set,
    // and a second call does nothing.
    void InvokeCompletionCallback();
    // The operation is dropped before completing: only the cleanup runs,
    // so a waiter is released without being resumed.
    void RemoveReferenceCompletionCallback();

protected:
    virtual ~AsyncOperation() = default;

private:
    std::atomic<int32_t> m_References{1};
    CompletionCallback m_Callback = nullptr;
    CompletionCleanup m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Target = 0;
};
