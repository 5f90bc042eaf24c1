// Starting and stopping a script component's coroutines.
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexBehaviourInternal.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingManagerInternal.h"

namespace
{
// Predicates of the queued steps to cancel; the user data is the record.
int HasNameSource(void* userData, void* name)
{
    // A record without a name source matches no name, not even the empty one.
    const char* source = static_cast<Coroutine*>(userData)->NameSourceName();
    return source != nullptr && std::strcmp(source, static_cast<const char*>(name)) == 0;
}
int HasEnumerator(void* userData, void* enumerator)
{
    return static_cast<Coroutine*>(userData)->enumerator == enumerator;
}
int IsRecord(void* userData, void* record)
{
    // Compares addresses only and reads nothing from either record.
    return userData == record;
}

// The owner id and the Continue callback narrow the cancelling to this behaviour's coroutine
// steps, so its other delayed calls, such as the queued first start, stay. The argument is what
// the predicate compares each record with; StopAllCoroutines passes null for both. Without a
// manager nothing happens.
void CancelContinuations(InstanceID owner, DelayedCallPredicate predicate, void* argument)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCalls(owner, &Coroutine::Continue, predicate, argument);
}
} // namespace

// Resolves the enumerator's two methods, makes a record, links it and runs the first step before
// returning. The record goes back to the caller only while it is still running.
Coroutine* DurnexBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator, ScriptMethodRef nameSource)
{
    const CommonScriptClasses* common = LoadedCommonScriptClasses();
    ScriptMethodRef moveNext;
    ScriptMethodRef current;
    // Only an enumerator has the two methods; the lookup would answer the
    // interface's own for any other object.
    if (common != nullptr && ScriptClassDerivesFrom(ScriptObjectClass(enumerator), common->iEnumerator))
    {
        // Looked up on the object itself, so the record gets the implementations of its own class
        // rather than the interface's declarations.
        moveNext = ScriptObjectVirtualMethod(enumerator, common->enumeratorMoveNext);
        current = ScriptObjectVirtualMethod(enumerator, common->enumeratorGetCurrent);
    }
    // Also reached when the common classes are not loaded, since both methods are then still null.
    if (moveNext.IsNull() || current.IsNull())
    {
        const std::string message = nameSource.IsNull()
                                        ? std::string("Coroutine couldn't be started!")
                                        : FormatString("Coroutine '%s' couldn't be started!", ScriptMethodName(nameSource));
        // Logged as a plain message, not as an error; the caller sees the failure only as null.
        LogMessage(message.c_str(), 0, "", 0, kLogModeLog, GetInstanceID(), 0);
        return nullptr;
    }

    Coroutine* coroutine = Coroutine::Create(this, enumerator, nameSource, moveNext, current);
    ORVEL_GUARD_OBJECT(coroutine != nullptr, "Coroutine couldn't be started: out of memory.", GetInstanceID(), nullptr);
    // Linked before the first step: that step runs script code, which may already stop coroutines,
    // and the stop methods search this list. After Run no member is touched, because the script
    // may have destroyed this behaviour.
    m_Coroutines.PushBack(*coroutine);
    Coroutine::Run(coroutine);
    // Above 1, something besides the starter holds it: it is still running.
    const int32_t count = coroutine->referenceCount;
    // The count is read first, as this may drop the last reference. Ended in its first step: count
    // 1, null is returned. Held by a queued step as well: count 2, the record is returned.
    Coroutine::Release(coroutine);
    return count > 1 ? coroutine : nullptr;
}

ScriptingObjectPtr DurnexBehaviour::StartCoroutineAuto(ScriptingObjectPtr enumerator)
{
    ORVEL_GUARD_OBJECT(
        IsActiveGameObject(GetGameObjectPtr()),
        FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
        GetInstanceID(), nullptr);
    // No name source is passed, so StopCoroutineByName cannot find this coroutine; it is stopped
    // by enumerator or by record.
    return WrapCoroutineHandle(StartCoroutineFromEnumerator(enumerator));
}

ScriptingObjectPtr DurnexBehaviour::StartCoroutineByName(const char* methodName, ScriptingObjectPtr argument)
{
    const char* name = methodName != nullptr ? methodName : "";
    ORVEL_GUARD_OBJECT(IsActiveGameObject(GetGameObjectPtr()),
                       FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                    name, GetName()),
                       GetInstanceID(), nullptr);
    ScriptMethodRef method = FindScriptMethod(name);
    ORVEL_GUARD_OBJECT(!method.IsNull(),
                       FormatString("Coroutine '%s' couldn't be started!", name), GetInstanceID(), nullptr);
    Coroutine* started = nullptr;
    // The method's own result is dropped. For a method that does not return an enumerator, the
    // call still happens and `started` stays null.
    CallMethodMaybeCoroutine(method, argument, &started);
    return WrapCoroutineHandle(started);
}

Coroutine* DurnexBehaviour::TryStartCoroutineForMethod(ScriptMethodRef method, ScriptingObjectPtr result)
{
    // A method without a result (most messages) starts nothing: answered
    // before the manager is looked up.
    constexpr int32_t kVoidTypeKind = 1;
    if (method.IsNull() || ScriptTypeKind(ScriptMethodReturnType(method)) == kVoidTypeKind)
        return nullptr;
    const CommonScriptClasses* common = LoadedCommonScriptClasses();
    if (common == nullptr || common->iEnumerator == nullptr)
        return nullptr;
    // The declared return type decides, not the class of the result, and it must be the interface
    // itself: a method declared to return a class that implements it starts nothing.
    if (ScriptClassOfType(ScriptMethodReturnType(method)) != common->iEnumerator)
        return nullptr;
    // The method becomes the name source, which is what lets StopCoroutineByName find the record
    // later.
    return StartCoroutineFromEnumerator(result, method);
}

void DurnexBehaviour::StopCoroutineByName(const char* methodName)
{
    const char* name = methodName != nullptr ? methodName : "";
    CancelContinuations(GetInstanceID(), &HasNameSource, const_cast<char*>(name));
    for (Coroutine* coroutine = m_Coroutines.First(); coroutine != nullptr; coroutine = m_Coroutines.Next(*coroutine))
    {
        if (HasNameSource(coroutine, const_cast<char*>(name)))
        {
            // Return straight after the clean-up: the record may be gone, so the loop must not ask
            // for its successor.
            Coroutine::Cleanup(coroutine);
            return;
        }
    }
}

void DurnexBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    CancelContinuations(GetInstanceID(), &HasEnumerator, enumerator);
    for (Coroutine* coroutine = m_Coroutines.First(); coroutine != nullptr; coroutine = m_Coroutines.Next(*coroutine))
    {
        if (coroutine->enumerator == enumerator)
        {
            Coroutine::Cleanup(coroutine);
            return;
        }
    }
}

// There is no search of the list here, so the caller must pass a record that still exists and
// belongs to this behaviour.
void DurnexBehaviour::StopCoroutineByRecord(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    CancelContinuations(GetInstanceID(), &IsRecord, coroutine);
    Coroutine::Cleanup(coroutine);
}

void DurnexBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    // The waits for web requests go too: their clean-up releases the request
    // and the coroutine, which would otherwise be run once the request ends.
    const DelayedCallback poll = Coroutine::YieldedRequestPoll();
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager != nullptr && poll != nullptr)
        manager->CancelCallsOfEither(GetInstanceID(), &Coroutine::Continue, poll);
    else
        CancelContinuations(GetInstanceID(), nullptr, nullptr);
    // Asks for the first record anew each round, since the clean-up takes the current one out of
    // the list; the loop ends only because of that.
    while (Coroutine* coroutine = m_Coroutines.First())
        Coroutine::Cleanup(coroutine);
}
