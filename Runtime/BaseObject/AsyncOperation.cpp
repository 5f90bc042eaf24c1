/*
 * Keeps one waiter's callback, target id and user data until completion or abandonment takes them.
 * Both exits copy the fields to locals first, because clearing wipes them.
 */
#include "Runtime/BaseObject/AsyncOperation.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/PPtr.h"

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* object, void* userData,
                                           CompletionCleanup cleanup)
{
    // Overwrites the previous registration without running its cleanup, so the exits can clear
    // first and still call their saved cleanup once.
    m_Callback = callback;
    m_Target = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    const CompletionCallback callback = m_Callback;
    const CompletionCleanup cleanup = m_Cleanup;
    void* const userData = m_UserData;
    const InstanceID target = m_Target;
    if (callback == nullptr)
        return;
    ClearCompletionCallback();
    if (Object* object = PPtr<Object>::Dereference(target))
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::RemoveReferenceCompletionCallback()
{
    const CompletionCleanup cleanup = m_Cleanup;
    void* const userData = m_UserData;
    // A cleanup stored without a callback is skipped here, as at completion.
    if (m_Callback == nullptr)
        return;
    ClearCompletionCallback();
    if (cleanup != nullptr)
        cleanup(userData);
}
